#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QPrescription.h"
#include "database/model/Prescription.h"
#include "database/search/PrescriptionSearch.h"

#include <memory>

// The data access of a visit's prescriptions (table prescription). Only the
// common criteria act on a search: its own fields (prescriptionId) restrict
// nothing, and a record comes back with the columns of its own table (its
// preset name, where it has one, stays empty). The visit's data access stamps
// the owner's keys on each record and writes it inside the owner's
// transaction.
//
// Threads and transactions: as AbstractDAO.
class PrescriptionDAO : public OwnedRecordDAO<Prescription, PrescriptionSearch, Metamodel::QPrescription> {
public:
    explicit PrescriptionDAO(SpringConfiguration& configuration);

    // The running container's PrescriptionDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<PrescriptionDAO> instance();

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record, also when a rule
    //     then fails);
    //  2. no medicine preset: MEDICINE_REQUIRED;
    //  3. no instruction: PRESCRIPTION_INSTRUCTION_REQUIRED;
    //  4. no concentration: the concentration unit becomes none, so that a
    //     unit is never stored without a strength (a strength without a unit
    //     stays as it is).
    // Dates, presets and owners are not examined.
    void validate(Prescription& prescription) override;
};
