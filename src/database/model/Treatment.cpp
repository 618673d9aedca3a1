/*
 * Maps the treatment record to its table and insists on a description. The two links, to the visit
 * and to the patient, are stored but not checked here.
 */
#include "database/model/Treatment.h"

#include "exception/ValidationException.h"

const RecordDescriptor& Treatment::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("Treatment"),
        QStringLiteral("treatment"),
        [] { return std::make_shared<Treatment>(); },
        {
            makeField("treatmentId", "treatment_id", &Treatment::treatmentId, InJson | IsKey),
            makeField("patientVisitId", "patient_visit_id", &Treatment::patientVisitId),
            makeField("patientId", "patient_id", &Treatment::patientId),
            makeField("treatmentDescription", "treatment_description", &Treatment::treatmentDescription),
            makeField("lastUpdateDate", "last_update_date", &Treatment::lastUpdateDate),
        },
    };
    return descriptor;
}

void Treatment::validate()
{
    // Without this step a blank description would count as present and pass the check below.
    nullEmptyStrings(*this);
    if (!treatmentDescription)
        throw ValidationException(TextKey::treatmentRequired);
}
