# The pictures of the user interface, taken from the Adwaita icon theme of the
# build machine (Debian package adwaita-icon-theme) and built into
# cliniveron_core under the resource folder ":/pictures/". Nothing is kept in
# the source tree: each picture is copied into the build folder under the
# file name that the program asks for, then compiled in by rcc.
#
# Included from the top-level CMakeLists.txt after cliniveron_core is defined.

set(CLINIVERON_ADWAITA_DIR "/usr/share/icons/Adwaita" CACHE PATH
    "Folder of the Adwaita icon theme whose pictures the program carries")
set(CLINIVERON_ADWAITA_SIZE "48x48" CACHE STRING
    "Size folder of the Adwaita theme to take the pictures from")

# <file name in the program>=<Adwaita icon name>; the table is documented in
# src/enumeration/Icon.h.
set(CLINIVERON_PICTURES
  about.png=help-about
  add.png=list-add
  add-patient.png=contact-new
  add-user.png=address-book-new
  add-patient-visit.png=appointment-new
  edit.png=accessories-text-editor
  edit-patient.png=user-info
  edit-user.png=preferences-desktop-personal
  edit-patient-visit.png=x-office-calendar
  edit-patient-profile.png=document-properties
  remove.png=list-remove
  ok.png=emblem-default
  cancel.png=process-stop
  template.png=text-x-generic-template
  save.png=document-save
  close2.png=window-close
  search.png=system-search
  error.png=dialog-error
  settings.png=preferences-system
  application-icon.png=emblem-favorite
  development-application-icon.png=applications-development
  development-subsidiary-application-icon.png=applications-engineering
  history.png=document-open-recent
  login.png=changes-allow
  patient-visit.png=appointment-soon
  patient-profile.png=x-office-address-book
  tip.png=dialog-information
  user.png=avatar-default
  users.png=avatar-default
  patient.png=face-smile
  patients.png=system-users
  exit.png=application-exit
  logout.png=system-log-out
  password.png=dialog-password
  reset-password.png=view-refresh
  show.png=text-x-preview
  investigations.png=applications-science
  backup.png=drive-harddisk
  restore.png=document-revert
  loading.png=image-loading
  print.png=document-print
  next.png=go-next
  previous.png=go-previous
  getting-started.png=help-contents
  menu.png=applications-other
  report.png=x-office-document
  teralune-icon.png=applications-office
  application-icon2.png=applications-accessories
  close.png=edit-clear
  notebook.png=accessories-dictionary
  prescription.png=emblem-documents)

# The context folders of the theme that hold colour (not symbolic) pictures.
set(_cliniveron_adwaita_contexts legacy status places mimetypes devices apps actions categories emblems)
set(_cliniveron_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(_cliniveron_pictures)

foreach(_entry IN LISTS CLINIVERON_PICTURES)
  string(REPLACE "=" ";" _pair "${_entry}")
  list(GET _pair 0 _file_name)
  list(GET _pair 1 _icon_name)
  set(_source "")
  foreach(_context IN LISTS _cliniveron_adwaita_contexts)
    set(_candidate "${CLINIVERON_ADWAITA_DIR}/${CLINIVERON_ADWAITA_SIZE}/${_context}/${_icon_name}.png")
    if(EXISTS "${_candidate}")
      set(_source "${_candidate}")
      break()
    endif()
  endforeach()
  if(_source STREQUAL "")
    # The program runs without it: that icon stays empty and is reported at run time.
    message(WARNING "Adwaita icon '${_icon_name}' for ${_file_name} not found under "
                    "${CLINIVERON_ADWAITA_DIR}/${CLINIVERON_ADWAITA_SIZE}; install adwaita-icon-theme")
    continue()
  endif()
  set(_target_file "${_cliniveron_pictures_dir}/${_file_name}")
  add_custom_command(OUTPUT "${_target_file}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_cliniveron_pictures_dir}"
    COMMAND ${CMAKE_COMMAND} -E copy "${_source}" "${_target_file}"
    DEPENDS "${_source}"
    COMMENT "Taking picture ${_file_name} from Adwaita ${_icon_name}"
    VERBATIM)
  list(APPEND _cliniveron_pictures "${_target_file}")
endforeach()

if(_cliniveron_pictures)
  # The target form of qt_add_resources also links the resource's
  # registration into every program that links the static cliniveron_core,
  # so no Q_INIT_RESOURCE is needed.
  qt_add_resources(cliniveron_core "pictures"
    PREFIX "/pictures"
    BASE "${_cliniveron_pictures_dir}"
    FILES ${_cliniveron_pictures})
endif()
