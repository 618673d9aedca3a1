/*
 * Names the visit report and its two parameters. The same two fields are listed in parameters() as
 * pointers into the object and in the static descriptor by name, so a parameter added to the class
 * belongs in both.
 */
#include "report/PatientVisitReport.h"

PatientVisitReport::PatientVisitReport()
    : AbstractReport(QStringLiteral("PatientVisit")),
      patient_visit_id(QStringLiteral("patient_visit_id")),
      SUBREPORT_DIRECTORY(QStringLiteral("SUBREPORT_DIRECTORY"))
{
}

QList<const ReportParameter*> PatientVisitReport::parameters() const
{
    return {&patient_visit_id, &SUBREPORT_DIRECTORY};
}

const RecordDescriptor& PatientVisitReport::staticDescriptor()
{
    static const RecordDescriptor descriptor = describe<PatientVisitReport>(
        "PatientVisitReport",
        {
            makeParameterField("patient_visit_id", &PatientVisitReport::patient_visit_id),
            makeParameterField("SUBREPORT_DIRECTORY", &PatientVisitReport::SUBREPORT_DIRECTORY),
        });
    return descriptor;
}
