/*
 * Turns a preset or template type into the matching getter and setter of ApplicationState and
 * returns the list held there. Both lookups go through cache(), which fills an empty slot before
 * returning.
 */
#include "bean/PickListCaches.h"

#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"

namespace {

// The cache read through reader, given an empty list through writer first
// when it holds none.
template <class List>
std::shared_ptr<List> cache(std::shared_ptr<List> (*reader)(), void (*writer)(std::shared_ptr<List>))
{
    std::shared_ptr<List> list = reader();
    if (!list) {
        list = std::make_shared<List>();
        // The new list is stored as well as returned, so what the caller appends is seen by the
        // next reader of the cache.
        writer(list);
    }
    return list;
}

} // namespace

std::shared_ptr<PresetList> PickListCaches::presets(PresetType type)
{
    switch (type) {
    case PresetType::COMPLAINT:
        // Getter and setter are overloads of one name; the parameter types of cache() select the
        // getter for the first argument and the setter for the second.
        return cache<PresetList>(&ApplicationState::complaints, &ApplicationState::complaints);
    case PresetType::MEDICAL_PROBLEM:
        return cache<PresetList>(&ApplicationState::medicalProblems, &ApplicationState::medicalProblems);
    case PresetType::MEDICINE:
        return cache<PresetList>(&ApplicationState::medicines, &ApplicationState::medicines);
    case PresetType::ALLERGY:
        return cache<PresetList>(&ApplicationState::allergies, &ApplicationState::allergies);
    case PresetType::CITY:
        // Leaves the switch for the return below it, which also serves a value outside the
        // enumerators.
        break;
    }
    return cache<PresetList>(&ApplicationState::cities, &ApplicationState::cities);
}

std::shared_ptr<TemplateList> PickListCaches::templates(TemplateType type)
{
    switch (type) {
    case TemplateType::TREATMENT:
        return cache<TemplateList>(&ApplicationState::treatmentTemplates, &ApplicationState::treatmentTemplates);
    case TemplateType::PRESCRIPTION_INSTRUCTION:
        return cache<TemplateList>(&ApplicationState::prescriptionInstructionTemplates,
                                   &ApplicationState::prescriptionInstructionTemplates);
    case TemplateType::PATIENT_PROFILE:
        return cache<TemplateList>(&ApplicationState::patientProfileTemplates,
                                   &ApplicationState::patientProfileTemplates);
    case TemplateType::PATIENT_VISIT:
        // As with CITY above, the last return serves this type and unknown values alike.
        break;
    }
    return cache<TemplateList>(&ApplicationState::patientVisitTemplates, &ApplicationState::patientVisitTemplates);
}
