#pragma once

#include "report/AbstractReport.h"

// The report of one visit; its template fills the complaints, diagnoses,
// investigations, treatments and prescriptions subreports itself.
// SUBREPORT_DIRECTORY is always replaced by the program's own folder of
// templates when the report is filled, whatever it holds here.
class PatientVisitReport final : public AbstractReport {
public:
    PatientVisitReport();

    Parameter<qint64> patient_visit_id;
    Parameter<QString> SUBREPORT_DIRECTORY;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
