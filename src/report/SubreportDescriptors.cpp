/*
 * Defines eight report descriptors that share one shape: the constructor passes the template name
 * to AbstractReport and gives the single id parameter its key, parameters() exposes that
 * parameter, and staticDescriptor() describes it as a record field. Five are keyed by
 * patient_visit_id and three by patient_id. The key is written out separately in the constructor
 * and in the record descriptor, so a rename has to change both.
 */
#include "report/SubreportDescriptors.h"

// The base class receives the template name "Complaints", under which the main report's data also
// holds this subreport; the class name appears only in the record descriptor.
ComplaintsReport::ComplaintsReport()
    : AbstractReport(QStringLiteral("Complaints")), patient_visit_id(QStringLiteral("patient_visit_id"))
{
}

QList<const ReportParameter*> ComplaintsReport::parameters() const
{
    // The pointer refers to a member of this object, so the list is valid only while the object
    // lives, and a copy of the report needs its own call.
    return {&patient_visit_id};
}

const RecordDescriptor& ComplaintsReport::staticDescriptor()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this first initialization happen once even when threads call together.
    static const RecordDescriptor descriptor =
        describe<ComplaintsReport>("ComplaintsReport",
                         {makeParameterField("patient_visit_id", &ComplaintsReport::patient_visit_id)});
    return descriptor;
}

DiagnosesReport::DiagnosesReport()
    : AbstractReport(QStringLiteral("Diagnoses")), patient_visit_id(QStringLiteral("patient_visit_id"))
{
}

QList<const ReportParameter*> DiagnosesReport::parameters() const
{
    return {&patient_visit_id};
}

const RecordDescriptor& DiagnosesReport::staticDescriptor()
{
    // The member pointer names the field without needing an object, which is why one descriptor
    // can serve every DiagnosesReport.
    static const RecordDescriptor descriptor =
        describe<DiagnosesReport>("DiagnosesReport",
                         {makeParameterField("patient_visit_id", &DiagnosesReport::patient_visit_id)});
    return descriptor;
}

InvestigationsReport::InvestigationsReport()
    : AbstractReport(QStringLiteral("Investigations")), patient_visit_id(QStringLiteral("patient_visit_id"))
{
}

QList<const ReportParameter*> InvestigationsReport::parameters() const
{
    // A further parameter would have to be added here, in the constructor and in the field list
    // below.
    return {&patient_visit_id};
}

const RecordDescriptor& InvestigationsReport::staticDescriptor()
{
    static const RecordDescriptor descriptor =
        describe<InvestigationsReport>("InvestigationsReport",
                         {makeParameterField("patient_visit_id", &InvestigationsReport::patient_visit_id)});
    return descriptor;
}

TreatmentsReport::TreatmentsReport()
    : AbstractReport(QStringLiteral("Treatments")), patient_visit_id(QStringLiteral("patient_visit_id"))
{
}

QList<const ReportParameter*> TreatmentsReport::parameters() const
{
    return {&patient_visit_id};
}

const RecordDescriptor& TreatmentsReport::staticDescriptor()
{
    static const RecordDescriptor descriptor =
        describe<TreatmentsReport>("TreatmentsReport",
                         {makeParameterField("patient_visit_id", &TreatmentsReport::patient_visit_id)});
    return descriptor;
}

// Keyed by the visit, unlike MedicationsReport, which is keyed by the patient.
PrescriptionsReport::PrescriptionsReport()
    : AbstractReport(QStringLiteral("Prescriptions")), patient_visit_id(QStringLiteral("patient_visit_id"))
{
}

QList<const ReportParameter*> PrescriptionsReport::parameters() const
{
    return {&patient_visit_id};
}

const RecordDescriptor& PrescriptionsReport::staticDescriptor()
{
    static const RecordDescriptor descriptor =
        describe<PrescriptionsReport>("PrescriptionsReport",
                         {makeParameterField("patient_visit_id", &PrescriptionsReport::patient_visit_id)});
    return descriptor;
}

// From here on the key is the patient, so the result does not depend on a particular visit.
MedicalProblemsReport::MedicalProblemsReport()
    : AbstractReport(QStringLiteral("MedicalProblems")), patient_id(QStringLiteral("patient_id"))
{
}

QList<const ReportParameter*> MedicalProblemsReport::parameters() const
{
    return {&patient_id};
}

const RecordDescriptor& MedicalProblemsReport::staticDescriptor()
{
    static const RecordDescriptor descriptor =
        describe<MedicalProblemsReport>("MedicalProblemsReport",
                         {makeParameterField("patient_id", &MedicalProblemsReport::patient_id)});
    return descriptor;
}

MedicationsReport::MedicationsReport()
    : AbstractReport(QStringLiteral("Medications")), patient_id(QStringLiteral("patient_id"))
{
}

QList<const ReportParameter*> MedicationsReport::parameters() const
{
    return {&patient_id};
}

const RecordDescriptor& MedicationsReport::staticDescriptor()
{
    // The template argument, the record name and the member pointer must all name this same class;
    // when copying the block for a new report, the quoted name is the one the compiler does not
    // check.
    static const RecordDescriptor descriptor =
        describe<MedicationsReport>("MedicationsReport",
                         {makeParameterField("patient_id", &MedicationsReport::patient_id)});
    return descriptor;
}

AllergiesReport::AllergiesReport()
    : AbstractReport(QStringLiteral("Allergies")), patient_id(QStringLiteral("patient_id"))
{
}

QList<const ReportParameter*> AllergiesReport::parameters() const
{
    return {&patient_id};
}

const RecordDescriptor& AllergiesReport::staticDescriptor()
{
    static const RecordDescriptor descriptor =
        describe<AllergiesReport>("AllergiesReport",
                         {makeParameterField("patient_id", &AllergiesReport::patient_id)});
    return descriptor;
}
