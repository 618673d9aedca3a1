#pragma once

#include "report/AbstractReport.h"

// The list of patients, optionally narrowed to one city and one medical
// problem. The request envelope carries it to the main computer in its
// patientsReport slot. The two criteria are left empty by the program: the
// template builds them from the ids.
class PatientsReport final : public AbstractReport {
public:
    PatientsReport();

    Parameter<qint64> city_preset_id;
    Parameter<QString> city_dynamic_criterion;
    Parameter<qint64> medical_problem_preset_id;
    Parameter<QString> medical_problem_preset_id_dynamic_criterion;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
