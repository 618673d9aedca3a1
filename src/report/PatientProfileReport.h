#pragma once

#include "report/AbstractReport.h"

// The report of one patient's profile; its template fills the medical
// problems, medications and allergies subreports itself.
// SUBREPORT_DIRECTORY is always replaced by the program's own folder of
// templates when the report is filled, whatever it holds here.
class PatientProfileReport final : public AbstractReport {
public:
    PatientProfileReport();

    Parameter<qint64> patient_id;
    Parameter<QString> SUBREPORT_DIRECTORY;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
