/*
 * Ties a visit's complaint to its table and JSON form, finds its display name through the
 * complaint presets and checks it. The preset id drives both: validate() requires it and
 * displayName() looks it up.
 */
#include "database/model/Complaint.h"

#include "exception/ValidationException.h"

const RecordDescriptor& Complaint::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("Complaint"),
        QStringLiteral("complaint"),
        [] { return std::make_shared<Complaint>(); },
        {
            makeField("complaintId", "complaint_id", &Complaint::complaintId, InJson | IsKey),
            makeField("patientId", "patient_id", &Complaint::patientId),
            makeField("complaintPresetId", "complaint_preset_id", &Complaint::complaintPresetId),
            makeField("patientVisitId", "patient_visit_id", &Complaint::patientVisitId),
            makeField("notes", "notes", &Complaint::notes),
            makeField("lastUpdateDate", "last_update_date", &Complaint::lastUpdateDate),
            makePresetNameField("complaintPresetName", &Complaint::complaintPresetName,
                                &Complaint::complaintPresetId, &Complaint::m_presetName),
        },
    };
    // The preset name field is given no column, only the id and keeper it depends on.
    return descriptor;
}

std::optional<QString> Complaint::displayName() const
{
    return m_presetName.resolve(complaintPresetId, complaintPresetName, ApplicationState::complaints());
}

void Complaint::validate()
{
    // Runs before the test, so blank notes are cleared even when the exception follows.
    nullEmptyStrings(*this);
    if (!complaintPresetId)
        throw ValidationException(TextKey::complaintNotSelected);
}
