/*
 * Names the patients report and its four parameters, two preset ids and two criterion texts.
 * parameters() lists them as pointers into the object, valid as long as it lives, while
 * staticDescriptor() describes the same fields by name for the whole class.
 */
#include "report/PatientsReport.h"

PatientsReport::PatientsReport()
    : AbstractReport(QStringLiteral("Patients")),
      city_preset_id(QStringLiteral("city_preset_id")),
      city_dynamic_criterion(QStringLiteral("city_dynamic_criterion")),
      medical_problem_preset_id(QStringLiteral("medical_problem_preset_id")),
      medical_problem_preset_id_dynamic_criterion(QStringLiteral("medical_problem_preset_id_dynamic_criterion"))
{
}

QList<const ReportParameter*> PatientsReport::parameters() const
{
    return {&city_preset_id, &city_dynamic_criterion, &medical_problem_preset_id,
            &medical_problem_preset_id_dynamic_criterion};
}

const RecordDescriptor& PatientsReport::staticDescriptor()
{
    // Built at the first call and then shared. The names repeat those given to the parameters in
    // the constructor, so keep the two in step.
    static const RecordDescriptor descriptor = describe<PatientsReport>(
        "PatientsReport",
        {
            makeParameterField("city_preset_id", &PatientsReport::city_preset_id),
            makeParameterField("city_dynamic_criterion", &PatientsReport::city_dynamic_criterion),
            makeParameterField("medical_problem_preset_id", &PatientsReport::medical_problem_preset_id),
            makeParameterField("medical_problem_preset_id_dynamic_criterion",
                               &PatientsReport::medical_problem_preset_id_dynamic_criterion),
        });
    return descriptor;
}
