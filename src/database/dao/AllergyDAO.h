#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QAllergy.h"
#include "database/model/Allergy.h"
#include "database/search/AllergySearch.h"

#include <memory>

// The data access of a patient's allergies (table allergy). Only the common
// criteria act on a search: its own fields (patientId) restrict nothing, and
// a record comes back with the columns of its own table (its preset name,
// where it has one, stays empty). The patient's data access stamps the
// owner's keys on each record and writes it inside the owner's transaction.
//
// Threads and transactions: as AbstractDAO.
class AllergyDAO : public OwnedRecordDAO<Allergy, AllergySearch, Metamodel::QAllergy> {
public:
    explicit AllergyDAO(SpringConfiguration& configuration);

    // The running container's AllergyDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<AllergyDAO> instance();

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record, also when a rule
    //     then fails);
    //  2. no allergy preset: ALLERGY_REQUIRED;
    //  3. no allergy type: ALLERGY_TYPE_REQUIRED (the text is not compared
    //     with the allergy types).
    // Dates, presets and owners are not examined.
    void validate(Allergy& allergy) override;
};
