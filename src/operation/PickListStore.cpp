/*
 * Stores new presets and templates and deletes templates along one of two branches, chosen by the
 * mode that the constructor reads once. The local branch saves through a data-access object and
 * hands back the same record; the client branch sends the record, then searches for it and picks
 * the stored one from the answer. Payloads are taken by value, so one copy serves first as the
 * request and then as the search while the caller's stays unchanged. Background removal runs the
 * ordinary removal on a copy of the store.
 */
#include "operation/PickListStore.h"

#include "bean/PickListCaches.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/model/Preset.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "enumeration/TemplateType.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "utility/Logging.h"
#include "webservice/client/WebServiceClient.h"

#include <QSet>
#include <QThreadPool>

#include <exception>
#include <stdexcept>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("PickListStore");
    return log;
}

// Turns a missing collaborator into a logic_error carrying the given text, instead of a null
// dereference. The check happens at the moment of use, so a store may be built without the objects
// its mode does not need.
template <class Road>
Road& road(const std::shared_ptr<Road>& given, const char* what)
{
    if (!given)
        throw std::logic_error(what);
    return *given;
}

} // namespace

// m_container is initialized from m_standalone, so m_standalone must stay declared before it in
// the class. A client, or a process whose container has not started, holds no container.
PickListStore::PickListStore(std::shared_ptr<PresetDAO> presetDAO, std::shared_ptr<TemplateDAO> templateDAO,
                             std::shared_ptr<WebServiceClient> client)
    : m_standalone(ApplicationState::standaloneMode())
    , m_container(m_standalone && DataAccessObject::containerStarted() ? DataAccessObject::applicationContext() : nullptr)
    , m_presetDAO(std::move(presetDAO))
    , m_templateDAO(std::move(templateDAO))
    , m_client(std::move(client))
{
}

std::shared_ptr<Preset> PickListStore::addPreset(const std::shared_ptr<Preset>& preset, Payload payload) const
{
    if (m_standalone) {
        road(m_presetDAO, "No preset data access on the main computer").save(*preset);
        return preset;
    }
    WebServiceClient& client = road(m_client, "No web-service client");
    payload.preset = preset;
    client.addPreset(payload);

    // The record to store is taken out before the same payload goes out again, now as a search.
    payload.preset.reset();
    payload.presetSearch = std::make_shared<PresetSearch>();
    payload.presetSearch->presetType = preset->presetType;
    // The name narrows the answer (a type may hold thousands of medicines);
    // a type's names are unique, so the exact name finds the one stored,
    // whatever else a main computer's name criterion lets through.
    payload.presetSearch->name = preset->name;
    for (const std::shared_ptr<Preset>& stored : client.presets(payload)) {
        // A record without a key is passed over, and type and name are compared again here,
        // because the answer may hold more than the exact match.
        if (stored && stored->presetId && stored->presetType == preset->presetType && stored->name == preset->name)
            return stored;
    }
    logger()->warn("The main computer does not list the preset it has just stored");
    return preset;
}

std::shared_ptr<Template> PickListStore::addTemplate(const std::shared_ptr<Template>& entry, Payload payload) const
{
    if (m_standalone) {
        road(m_templateDAO, "No template data access on the main computer").save(*entry);
        return entry;
    }
    WebServiceClient& client = road(m_client, "No web-service client");
    payload.template_ = entry;
    client.addPreset(payload);

    // Templates may share a text: the new one is the newest of that text
    // that this computer does not know yet.
    QSet<qint64> known;
    // An entry whose type value matches no TemplateType leaves the known set empty, so the choice
    // below then rests on type, text and date alone.
    if (const std::optional<TemplateType> type = Enums::fromValue<TemplateType>(entry->templateType)) {
        for (const std::shared_ptr<Template>& cached : *PickListCaches::templates(*type)) {
            if (cached && cached->templateId)
                known.insert(*cached->templateId);
        }
    }
    payload.template_.reset();
    payload.templateSearch = std::make_shared<TemplateSearch>();
    payload.templateSearch->templateType = entry->templateType;
    std::shared_ptr<Template> found;
    for (const std::shared_ptr<Template>& stored : client.userTemplates(payload)) {
        if (!stored || !stored->templateId || known.contains(*stored->templateId)
            || stored->templateType != entry->templateType || stored->text != entry->text)
            continue;
        // If the cache knows key 7 and the answer lists 7 and 9 with the same text, 7 is skipped
        // and 9 is taken. Among several unknown ones the latest date wins; a missing date counts
        // as an invalid QDateTime, which sorts before valid ones, and on a tie the first listed
        // stays.
        if (!found || stored->lastUpdateDate.value_or(QDateTime()) > found->lastUpdateDate.value_or(QDateTime()))
            found = stored;
    }
    if (found)
        return found;
    logger()->warn("The main computer does not list the template it has just stored");
    return entry;
}

void PickListStore::removeTemplates(const TemplateList& templates, Payload payload) const
{
    if (templates.isEmpty())
        return;
    if (m_standalone) {
        road(m_templateDAO, "No template data access on the main computer").remove(templates);
        return;
    }
    payload.systemUser = std::make_shared<SystemUser>();
    payload.systemUser->templates = TemplateList();
    payload.systemUser->templatesToDelete = templates;
    road(m_client, "No web-service client").editTemplates(payload);
}

void PickListStore::removeTemplatesInBackground(const TemplateList& templates, const Payload& payload) const
{
    if (templates.isEmpty())
        return;
    ApplicationUtilities::executorService().start([store = *this, templates, payload] {
        // An exception that left the task would end the program, since nothing on a pool thread
        // catches it; the second handler covers what does not derive from std::exception.
        try {
            store.removeTemplates(templates, payload);
        } catch (const std::exception& failure) {
            Logging::error(*logger(), QStringLiteral("The removed templates could not be deleted"), failure);
        } catch (...) {
            Logging::error(*logger(), QStringLiteral("The removed templates could not be deleted"),
                           std::current_exception());
        }
    });
}
