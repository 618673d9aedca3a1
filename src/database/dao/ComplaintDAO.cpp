/*
 * Hands the complaint's names to the shared base of owned records and adds one rule of its own: a
 * complaint without a preset is refused.
 */
#include "database/dao/ComplaintDAO.h"

ComplaintDAO::ComplaintDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("Complaint"), QStringLiteral("complaintId"), QStringLiteral("complaint"))
{
}

std::shared_ptr<ComplaintDAO> ComplaintDAO::instance()
{
    return instanceOf<ComplaintDAO>();
}

void ComplaintDAO::validate(Complaint& complaint)
{
    nullEmptyStrings(&complaint);
    if (!complaint.complaintPresetId)
        throw ValidationException(ErrorCode::COMPLAINT_NAME_NOT_SUBMITTED);
}
