#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QDiagnosis.h"
#include "database/model/Diagnosis.h"
#include "database/search/DiagnosisSearch.h"

#include <memory>

// The data access of a visit's diagnoses (table diagnosis). Only the common
// criteria act on a search: its own fields (diagnosisType and nameContains)
// restrict nothing, and a record comes back with the columns of its own table
// (its preset name, where it has one, stays empty). The visit's data access
// stamps the owner's keys on each record and writes it inside the owner's
// transaction.
//
// Threads and transactions: as AbstractDAO.
class DiagnosisDAO : public OwnedRecordDAO<Diagnosis, DiagnosisSearch, Metamodel::QDiagnosis> {
public:
    explicit DiagnosisDAO(SpringConfiguration& configuration);

    // The running container's DiagnosisDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<DiagnosisDAO> instance();

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record, also when a rule
    //     then fails);
    //  2. no diagnosis preset: DIAGNOSIS_NOT_SELECTED.
    // Dates, presets and owners are not examined.
    void validate(Diagnosis& diagnosis) override;
};
