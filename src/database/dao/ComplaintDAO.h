#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QComplaint.h"
#include "database/model/Complaint.h"
#include "database/search/ComplaintSearch.h"

#include <memory>

// The data access of a visit's complaints (table complaint). Only the common
// criteria act on a search: its own fields (complaintId) restrict nothing,
// and a record comes back with the columns of its own table (its preset name,
// where it has one, stays empty). The visit's data access stamps the owner's
// keys on each record and writes it inside the owner's transaction.
//
// Threads and transactions: as AbstractDAO.
class ComplaintDAO : public OwnedRecordDAO<Complaint, ComplaintSearch, Metamodel::QComplaint> {
public:
    explicit ComplaintDAO(SpringConfiguration& configuration);

    // The running container's ComplaintDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<ComplaintDAO> instance();

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record, also when a rule
    //     then fails);
    //  2. no complaint preset: COMPLAINT_NAME_NOT_SUBMITTED.
    // Dates, presets and owners are not examined.
    void validate(Complaint& complaint) override;
};
