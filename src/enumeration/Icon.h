#pragma once

#include "utility/EnumSupport.h"

#include <QIcon>
#include <QString>

// The icons of the user interface: every window, button and menu icon is one
// of these constants. Each names a picture in the resource folder "pictures"
// (":/pictures/<file>"), built into the program by cmake/Icons.cmake from the
// Adwaita icon theme (48 x 48 colour PNGs of adwaita-icon-theme):
//
//   constant              picture                  Adwaita icon
//   ABOUT                 about.png                help-about
//   ADD                   add.png                  list-add
//   ADD_PATIENT           add-patient.png          contact-new
//   ADD_USER              add-user.png             address-book-new
//   ADD_PATIENT_VISIT     add-patient-visit.png    appointment-new
//   EDIT                  edit.png                 accessories-text-editor
//   EDIT_PATIENT          edit-patient.png         user-info
//   EDIT_USER             edit-user.png            preferences-desktop-personal
//   EDIT_PATIENT_VISIT    edit-patient-visit.png   x-office-calendar
//   EDIT_PATIENT_PROFILE  edit-patient-profile.png document-properties
//   REMOVE                remove.png               list-remove
//   OK                    ok.png                   emblem-default
//   CANCEL                cancel.png               process-stop
//   TEMPLATE              template.png             text-x-generic-template
//   SAVE                  save.png                 document-save
//   CLOSE                 close2.png               window-close
//   SEARCH                search.png               system-search
//   ERROR                 error.png                dialog-error
//   SETTINGS              settings.png             preferences-system
//   APPLICATION           application-icon.png     emblem-favorite
//                         (development stage: development-application-icon.png,
//                         applications-development, on the main computer;
//                         development-subsidiary-application-icon.png,
//                         applications-engineering, on a client)
//   HISTORY               history.png              document-open-recent
//   LOGIN                 login.png                changes-allow
//   PATIENT_VISIT         patient-visit.png        appointment-soon
//   PATIENT_PROFILE       patient-profile.png      x-office-address-book
//   TIP                   tip.png                  dialog-information
//   USER                  user.png                 avatar-default
//   USERS                 users.png                avatar-default
//   PATIENT               patient.png              face-smile
//   PATIENTS              patients.png             system-users
//   EXIT                  exit.png                 application-exit
//   LOGOUT                logout.png               system-log-out
//   PASSWORD              password.png             dialog-password
//   RESET_PASSWORD        reset-password.png       view-refresh
//   SHOW                  show.png                 text-x-preview
//   INVESTIGATIONS        investigations.png       applications-science
//   BACKUP                backup.png               drive-harddisk
//   RESTORE               restore.png              document-revert
//   LOADING               loading.png              image-loading
//   PRINT                 print.png                document-print
//   NEXT                  next.png                 go-next
//   PREVIOUS              previous.png             go-previous
//   GETTING_STARTED       getting-started.png      help-contents
//   MENU                  menu.png                 applications-other
//   REPORT                report.png               x-office-document
//
// The folder also holds pictures that no constant loads: "teralune-icon.png"
// (applications-office, the other software package), "application-icon2.png"
// (applications-accessories), "close.png" (edit-clear), "notebook.png"
// (accessories-dictionary) and "prescription.png" (emblem-documents).
//
// X(constant, "picture file"); APPLICATION's picture is chosen when the icons are made.
#define CLINIVERON_ICONS(X) \
    X(ABOUT, "about.png") \
    X(ADD, "add.png") \
    X(ADD_PATIENT, "add-patient.png") \
    X(ADD_USER, "add-user.png") \
    X(ADD_PATIENT_VISIT, "add-patient-visit.png") \
    X(EDIT, "edit.png") \
    X(EDIT_PATIENT, "edit-patient.png") \
    X(EDIT_USER, "edit-user.png") \
    X(EDIT_PATIENT_VISIT, "edit-patient-visit.png") \
    X(EDIT_PATIENT_PROFILE, "edit-patient-profile.png") \
    X(REMOVE, "remove.png") \
    X(OK, "ok.png") \
    X(CANCEL, "cancel.png") \
    X(TEMPLATE, "template.png") \
    X(SAVE, "save.png") \
    X(CLOSE, "close2.png") \
    X(SEARCH, "search.png") \
    X(ERROR, "error.png") \
    X(SETTINGS, "settings.png") \
    X(APPLICATION, "") \
    X(HISTORY, "history.png") \
    X(LOGIN, "login.png") \
    X(PATIENT_VISIT, "patient-visit.png") \
    X(PATIENT_PROFILE, "patient-profile.png") \
    X(TIP, "tip.png") \
    X(USER, "user.png") \
    X(USERS, "users.png") \
    X(PATIENT, "patient.png") \
    X(PATIENTS, "patients.png") \
    X(EXIT, "exit.png") \
    X(LOGOUT, "logout.png") \
    X(PASSWORD, "password.png") \
    X(RESET_PASSWORD, "reset-password.png") \
    X(SHOW, "show.png") \
    X(INVESTIGATIONS, "investigations.png") \
    X(BACKUP, "backup.png") \
    X(RESTORE, "restore.png") \
    X(LOADING, "loading.png") \
    X(PRINT, "print.png") \
    X(NEXT, "next.png") \
    X(PREVIOUS, "previous.png") \
    X(GETTING_STARTED, "getting-started.png") \
    X(MENU, "menu.png") \
    X(REPORT, "report.png")

enum class Icon : int {
#define CLINIVERON_ICON_ENUMERATOR(constant, file) constant,
    CLINIVERON_ICONS(CLINIVERON_ICON_ENUMERATOR)
#undef CLINIVERON_ICON_ENUMERATOR
};

template <>
struct EnumTraits<Icon> {
    static constexpr std::string_view qualifiedName = "enumeration.Icon";
    static constexpr std::array names = {
#define CLINIVERON_ICON_NAME(constant, file) std::string_view(#constant),
        CLINIVERON_ICONS(CLINIVERON_ICON_NAME)
#undef CLINIVERON_ICON_NAME
    };
};

// The constant's icon. All icons are made together on the first call, which
// must come after the QGuiApplication exists (start-up sets the window icon
// from APPLICATION first); APPLICATION's picture follows the development
// stage and standaloneMode() at that moment. Later calls return the same
// icons and load nothing. A picture that cannot be loaded gives a null icon
// and a warning. A call before the application object exists gives a null
// icon and loads nothing, so the icons are still made on the first call after.
// Pixmaps are made here: call from the window thread.
QIcon value(Icon icon);

// The steps of making the icons, apart for the tests.
namespace IconLoading {

// ":/pictures/" followed by the file name; the resource form of "classpath:pictures/%s".
QString iconPath(const QString& fileName);

// The picture of APPLICATION.
QString applicationFileName(bool developmentStage, bool standaloneMode, const QString& packageIconFileName);

// The icon of one picture: null, with a warning, when the picture cannot be loaded.
QIcon load(const QString& iconPath);

} // namespace IconLoading
