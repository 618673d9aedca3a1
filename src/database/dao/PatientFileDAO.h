#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QPatientFile.h"
#include "database/model/PatientFile.h"
#include "database/search/PatientFileSearch.h"

#include <memory>

// The data access of the documents kept for a patient (table patient_file),
// used by the synchronisation of a client's copy only. Only the common
// criteria act on a search; nothing is refused.
//
// Threads and transactions: as AbstractDAO.
class PatientFileDAO : public OwnedRecordDAO<PatientFile, PatientFileSearch, Metamodel::QPatientFile> {
public:
    explicit PatientFileDAO(SpringConfiguration& configuration);

    // The running container's PatientFileDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<PatientFileDAO> instance();

    // Blank texts become none (in the caller's record, and so stored as
    // NULL); never throws.
    void validate(PatientFile& patientFile) override;
};
