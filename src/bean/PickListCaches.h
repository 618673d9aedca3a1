#pragma once

#include "bean/ApplicationState.h"

#include <memory>

enum class PresetType : int;
enum class TemplateType : int;

// The cache of ApplicationState that holds the presets of one PresetType or
// the templates of one TemplateType: complaints, medicalProblems, medicines,
// allergies and cities; patientVisitTemplates, treatmentTemplates,
// prescriptionInstructionTemplates and patientProfileTemplates.
//
// Each returns the live list itself, never a copy: appending to it or
// removing from it changes what every window reads from the cache. A cache
// that has not been loaded yet is first given an empty list, so the caller
// always gets a list to change.
//
// Threads: as ApplicationState; changing the contents of the returned list
// is for the window thread only.
class PickListCaches {
public:
    PickListCaches() = delete;

    static std::shared_ptr<PresetList> presets(PresetType type);
    static std::shared_ptr<TemplateList> templates(TemplateType type);
};
