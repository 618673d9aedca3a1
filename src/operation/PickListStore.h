#pragma once

#include "bean/ApplicationState.h"
#include "webservice/Payload.h"

#include <memory>

class PresetDAO;
class SpringConfiguration;
class TemplateDAO;
class WebServiceClient;
struct Preset;
struct Template;

// The storing of what the pick-list dialogs change: a new preset, a new
// template, the templates removed in the template chooser. It takes the one
// road of the mode it was made in (ApplicationState::standaloneMode()): the
// data-access objects on the main computer, the main computer's web service
// on a client. A store holds shared references to what it uses, so a copy
// may outlive the window that made it (the chooser's removals run after the
// chooser has gone).
//
// Failures are the road's own (ValidationException, DatabaseException,
// WebServiceException) and pass to the caller; a failed call changes no
// cache.
//
// Threads: addPreset and addTemplate read the caches and run on the window
// thread; removeTemplates runs on any thread (a data-access call on a worker
// uses that thread's own connection).
class PickListStore {
public:
    // Either road may be missing where the mode does not use it (the
    // data-access objects on a client).
    PickListStore(std::shared_ptr<PresetDAO> presetDAO, std::shared_ptr<TemplateDAO> templateDAO,
                  std::shared_ptr<WebServiceClient> client);

    // Stores the preset and returns the stored record, with its key: on the
    // main computer the given record, which the data-access object gave a key
    // and a time; on a client the main computer's own record of that type and
    // name, read back after add_preset because that operation answers
    // nothing (the given record, without a key, only when the main computer
    // does not list it). payload carries the credentials.
    std::shared_ptr<Preset> addPreset(const std::shared_ptr<Preset>& preset, Payload payload) const;

    // The same for a template (add_preset with the template slot on a
    // client). The client reads the user's templates of the type back and
    // takes the newest of the same text that the cache of that type does not
    // hold yet.
    std::shared_ptr<Template> addTemplate(const std::shared_ptr<Template>& entry, Payload payload) const;

    // Deletes the templates: TemplateDAO::remove on the main computer,
    // edit_templates with them as templatesToDelete (and no templates to
    // store) on a client. Nothing for an empty list.
    void removeTemplates(const TemplateList& templates, Payload payload) const;

    // Hands removeTemplates to the shared worker pool and returns at once.
    // Everything the task needs is copied now; a failure is logged, never
    // shown and never passed on.
    void removeTemplatesInBackground(const TemplateList& templates, const Payload& payload) const;

private:
    bool m_standalone;
    // The running container on the main computer: the data-access objects
    // work on it, so a store that outlives its window keeps it open.
    std::shared_ptr<SpringConfiguration> m_container;
    std::shared_ptr<PresetDAO> m_presetDAO;
    std::shared_ptr<TemplateDAO> m_templateDAO;
    std::shared_ptr<WebServiceClient> m_client;
};
