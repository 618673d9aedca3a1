#pragma once

#include "database/model/Patient.h"
#include "database/model/Preset.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The windows that the patient windows open but that belong to other
// families (the visits, the investigations, the profile report and the
// pick lists). Each family installs its opener when its windows exist; an
// opener that is not installed opens nothing. The patient windows reach
// them only through here, so that they build without those families.
//
// The observers follow the pick-list dialogs: addPreset calls back with
// the stored preset (not at all on cancel), chooseTemplate with the chosen
// texts joined. Every opener runs its window to its end when the opener
// has to wait for it (the pick lists), or shows it (the others).
// Window thread only.
namespace WindowOpeners {

using PresetObserver = std::function<void(const std::shared_ptr<Preset>&)>;
using TemplateObserver = std::function<void(const QString&)>;
using PatientWindow = std::function<void(const std::shared_ptr<Patient>&)>;

struct Openers {
    PatientWindow addPatientVisit;
    PatientWindow viewPatientVisits;
    PatientWindow viewInvestigations;
    std::function<void(qint64 patientId)> viewPatientProfile;
    std::function<void(PresetType type, PresetObserver observer)> addPreset;
    std::function<void(TemplateType type, TemplateObserver observer)> chooseTemplate;
};

// The installed openers; a family sets its members at start-up.
Openers& current();

} // namespace WindowOpeners
