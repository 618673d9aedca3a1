/*
 * Describes the patient profile report: the constructor fixes the template's and parameters'
 * names, and the field table lists the same two parameters.
 */
#include "report/PatientProfileReport.h"

PatientProfileReport::PatientProfileReport()
    : AbstractReport(QStringLiteral("PatientProfile")),
      patient_id(QStringLiteral("patient_id")),
      SUBREPORT_DIRECTORY(QStringLiteral("SUBREPORT_DIRECTORY"))
{
}

QList<const ReportParameter*> PatientProfileReport::parameters() const
{
    return {&patient_id, &SUBREPORT_DIRECTORY};
}

const RecordDescriptor& PatientProfileReport::staticDescriptor()
{
    // Built once, on first use; a new parameter belongs both here and in parameters().
    static const RecordDescriptor descriptor = describe<PatientProfileReport>(
        "PatientProfileReport",
        {
            makeParameterField("patient_id", &PatientProfileReport::patient_id),
            makeParameterField("SUBREPORT_DIRECTORY", &PatientProfileReport::SUBREPORT_DIRECTORY),
        });
    return descriptor;
}
