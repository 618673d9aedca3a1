#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QTreatment.h"
#include "database/model/Treatment.h"
#include "database/search/TreatmentSearch.h"

#include <memory>

// The data access of a visit's treatments (table treatment). Only the common
// criteria act on a search: its own fields (treatmentId) restrict nothing,
// and a record comes back with the columns of its own table (its preset name,
// where it has one, stays empty). The visit's data access stamps the owner's
// keys on each record and writes it inside the owner's transaction.
//
// Threads and transactions: as AbstractDAO.
class TreatmentDAO : public OwnedRecordDAO<Treatment, TreatmentSearch, Metamodel::QTreatment> {
public:
    explicit TreatmentDAO(SpringConfiguration& configuration);

    // The running container's TreatmentDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<TreatmentDAO> instance();

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record, also when a rule
    //     then fails);
    //  2. no description: TREATMENT_REQUIRED (a description with text inside
    //     blanks is kept with its blanks).
    // Dates, presets and owners are not examined.
    void validate(Treatment& treatment) override;
};
