/*
 * Groups presets and templates by type into ApplicationState's caches, and loads and stores the
 * settings record. The load functions choose their source by standaloneMode(), a data-access
 * object or the web service, and hand either answer to the same fill function, so grouping is
 * identical on both roads. The fill functions work on fresh local lists and publish them only at
 * the end. Templates are sorted first, with the comparison that templatePosition() also uses for
 * its binary search.
 */
#include "operation/ApplicationUtilitiesLoading.h"

#include "bean/ApplicationState.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/Template.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"
#include "webservice/Payload.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <stdexcept>

namespace ApplicationUtilities {

namespace {

// The list of the entry whose type text equals the record's exactly, or none.
template <class List, class Type>
List* listOfType(const std::optional<QString>& type, std::initializer_list<std::pair<Type, List*>> lists)
{
    // A record without a type matches nothing; the fill functions then leave it out.
    if (!type)
        return nullptr;
    for (const auto& [constant, list] : lists) {
        // The comparison respects letter case, so a type text that differs only in case finds no
        // list.
        if (*type == value(constant))
            return list;
    }
    return nullptr;
}

// Each preset, in order, into the list of its type.
void fillPresetCaches(const PresetList& answer)
{
    // The shared pointers own the lists while listOfType() passes plain pointers to them around;
    // the same lists are handed to ApplicationState below.
    auto cities = std::make_shared<PresetList>();
    auto medicalProblems = std::make_shared<PresetList>();
    auto allergies = std::make_shared<PresetList>();
    auto complaints = std::make_shared<PresetList>();
    auto medicines = std::make_shared<PresetList>();
    for (const std::shared_ptr<Preset>& preset : answer) {
        if (!preset)
            continue;
        PresetList* list = listOfType<PresetList, PresetType>(preset->presetType,
                                                              {{PresetType::CITY, cities.get()},
                                                               {PresetType::MEDICAL_PROBLEM, medicalProblems.get()},
                                                               {PresetType::ALLERGY, allergies.get()},
                                                               {PresetType::COMPLAINT, complaints.get()},
                                                               {PresetType::MEDICINE, medicines.get()}});
        if (list)
            list->append(preset);
    }
    // Reached only once every preset is placed. A type without presets still replaces its cache,
    // with an empty list, so entries of an earlier load do not linger.
    ApplicationState::cities(cities);
    ApplicationState::medicalProblems(medicalProblems);
    ApplicationState::allergies(allergies);
    ApplicationState::complaints(complaints);
    ApplicationState::medicines(medicines);
}

void fillTemplateCaches(const TemplateList& answer)
{
    auto patientVisit = std::make_shared<TemplateList>();
    auto treatment = std::make_shared<TemplateList>();
    auto prescriptionInstruction = std::make_shared<TemplateList>();
    auto patientProfile = std::make_shared<TemplateList>();
    for (const std::shared_ptr<Template>& entry : answer) {
        if (!entry)
            continue;
        TemplateList* list = listOfType<TemplateList, TemplateType>(
            entry->templateType, {{TemplateType::PATIENT_VISIT, patientVisit.get()},
                                  {TemplateType::TREATMENT, treatment.get()},
                                  {TemplateType::PRESCRIPTION_INSTRUCTION, prescriptionInstruction.get()},
                                  {TemplateType::PATIENT_PROFILE, patientProfile.get()}});
        if (list)
            list->append(entry);
    }
    // Sorting must precede the hand-over below: from then on a reader on another thread may be
    // walking the lists.
    for (TemplateList* list : {patientVisit.get(), treatment.get(), prescriptionInstruction.get(), patientProfile.get()})
        sortTemplates(*list);
    ApplicationState::patientVisitTemplates(patientVisit);
    ApplicationState::treatmentTemplates(treatment);
    ApplicationState::prescriptionInstructionTemplates(prescriptionInstruction);
    ApplicationState::patientProfileTemplates(patientProfile);
}

} // namespace

void loadPresets()
{
    // No criterion is set. The search is shared because the payload takes it on the client road;
    // the data-access road only borrows the pointer.
    auto search = std::make_shared<PresetSearch>();
    if (ApplicationState::standaloneMode()) {
        fillPresetCaches(PresetDAO::instance()->find(search.get()));
        return;
    }
    Payload payload = payLoadWithAuthenticationDetails();
    payload.presetSearch = search;
    fillPresetCaches(serviceClient()->presets(payload));
}

void loadTemplates()
{
    if (!ApplicationState::standaloneMode()) {
        // The main computer picks the templates of the envelope's user.
        Payload payload = payLoadWithAuthenticationDetails();
        payload.templateSearch = std::make_shared<TemplateSearch>();
        fillTemplateCaches(serviceClient()->userTemplates(payload));
        return;
    }
    // The user's id travels in the search, which does not apply it: the
    // main computer shows every template of the practice.
    TemplateSearch search;
    search.systemUserId = ApplicationState::id();
    fillTemplateCaches(TemplateDAO::instance()->find(&search));
}

namespace {

// A strict ordering, as the standard algorithms below require: equal entries give false both ways
// round. "apple" precedes "Banana" by the first comparison, which ignores case; "Apple" precedes
// "apple" by the second, because 'A' is 65 and 'a' is 97.
bool templateComesFirst(const std::shared_ptr<Template>& left, const std::shared_ptr<Template>& right)
{
    // Null entries go last: true only when left alone is present, and two nulls count as equal.
    if (!left || !right)
        return left && !right;
    // A missing text counts as empty and so sorts ahead of every template that has one.
    const QString leftText = left->text.value_or(QString());
    const QString rightText = right->text.value_or(QString());
    if (const int order = leftText.compare(rightText, Qt::CaseInsensitive); order != 0)
        return order < 0;
    if (const int order = leftText.compare(rightText, Qt::CaseSensitive); order != 0)
        return order < 0;
    if (left->templateId && right->templateId)
        return *left->templateId < *right->templateId;
    // At least one key is missing here. The template with a key goes first; two without keys are
    // equal.
    return left->templateId.has_value() && !right->templateId.has_value();
}

} // namespace

void sortTemplates(TemplateList& templates)
{
    // Stable, so templates the comparison finds equal keep the order in which they arrived.
    std::stable_sort(templates.begin(), templates.end(), templateComesFirst);
}

qsizetype templatePosition(const TemplateList& templates, const std::shared_ptr<Template>& entry)
{
    // The list must already be in the order of sortTemplates(), or the binary search gives a
    // meaningless position. With texts "a", "b", "b" and no keys, a new "b" without a key gets 3,
    // the end; an empty list gives 0.
    return std::upper_bound(templates.begin(), templates.end(), entry, templateComesFirst) - templates.begin();
}

std::shared_ptr<Settings> loadSettings()
{
    std::shared_ptr<Settings> settings;
    if (ApplicationState::standaloneMode()) {
        const SettingsDAO::RecordList found = SettingsDAO::instance()->find(nullptr);
        // Checked first because constFirst() must not be called on an empty list.
        if (found.isEmpty())
            throw std::runtime_error("The settings table holds no record");
        settings = found.constFirst();
    } else {
        settings = serviceClient()->applicationSettings(payLoadWithAuthenticationDetails());
    }
    ApplicationState::settings(settings);
    return settings;
}

void saveSettings(Settings& settings)
{
    // Writes to the database only; ApplicationState::settings() is not called here, so a caller
    // that saves a different record must update the cache itself.
    SettingsDAO::instance()->change(settings);
}

} // namespace ApplicationUtilities
