#pragma once

#include "database/model/Patient.h"

#include <functional>
#include <memory>

// The windows that the patients page opens but that belong to other
// families (the visits, the investigations and the profile report). Each
// family installs its opener when its windows exist; an opener that is not
// installed opens nothing. The page reaches them only through here, so
// that it builds without those families. An opener shows its window.
// Window thread only.
namespace WindowOpeners {

using PatientWindow = std::function<void(const std::shared_ptr<Patient>&)>;

struct Openers {
    PatientWindow addPatientVisit;
    PatientWindow viewPatientVisits;
    PatientWindow viewInvestigations;
    std::function<void(qint64 patientId)> viewPatientProfile;
};

// The installed openers; a family sets its members at start-up.
Openers& current();

} // namespace WindowOpeners
