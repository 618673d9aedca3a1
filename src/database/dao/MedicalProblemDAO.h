#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QMedicalProblem.h"
#include "database/model/MedicalProblem.h"
#include "database/search/MedicalProblemSearch.h"

#include <memory>

// The data access of a patient's medical problems (table medical_problem).
// Only the common criteria act on a search: its own fields (patientId and
// nameContains) restrict nothing, and a record comes back with the columns of
// its own table (its preset name, where it has one, stays empty). The
// patient's data access stamps the owner's keys on each record and writes it
// inside the owner's transaction.
//
// Threads and transactions: as AbstractDAO.
class MedicalProblemDAO : public OwnedRecordDAO<MedicalProblem, MedicalProblemSearch, Metamodel::QMedicalProblem> {
public:
    explicit MedicalProblemDAO(SpringConfiguration& configuration);

    // The running container's MedicalProblemDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<MedicalProblemDAO> instance();

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record, also when a rule
    //     then fails);
    //  2. no medical problem preset: MEDICAL_PROBLEM_REQUIRED.
    // Dates, presets and owners are not examined.
    void validate(MedicalProblem& medicalProblem) override;
};
