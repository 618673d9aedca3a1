#pragma once

#include "database/model/Patient.h"

#include <functional>
#include <memory>

// The windows that the patients page opens but that belong to other
// families (the visits, the investigations and the profile report). The
// page reaches them only through here, so that a test of the page can put
// its own opener in; an opener that is emptied opens nothing. An opener
// shows its window, not modal, deleted when closed. Window thread only.
namespace WindowOpeners {

using PatientWindow = std::function<void(const std::shared_ptr<Patient>&)>;

struct Openers {
    PatientWindow addPatientVisit;
    PatientWindow viewPatientVisits;
    PatientWindow viewInvestigations;
    std::function<void(qint64 patientId)> viewPatientProfile;
};

// The openers in use: the real windows unless a test replaced them.
Openers& current();

} // namespace WindowOpeners
