#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QMedication.h"
#include "database/model/Medication.h"
#include "database/search/MedicationSearch.h"

#include <memory>

// The data access of a patient's medications (table medication). Only the
// common criteria act on a search: its own fields (patientId) restrict
// nothing, and a record comes back with the columns of its own table (its
// preset name, where it has one, stays empty). The patient's data access
// stamps the owner's keys on each record and writes it inside the owner's
// transaction.
//
// Threads and transactions: as AbstractDAO.
class MedicationDAO : public OwnedRecordDAO<Medication, MedicationSearch, Metamodel::QMedication> {
public:
    explicit MedicationDAO(SpringConfiguration& configuration);

    // The running container's MedicationDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<MedicationDAO> instance();

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record, also when a rule
    //     then fails);
    //  2. no medication preset: MEDICATION_REQUIRED.
    // Dates, presets and owners are not examined.
    void validate(Medication& medication) override;
};
