// The patient visit editor and the visit item dialogs: each add dialog
// empty, each edit dialog over an item of a stored visit of the sample
// practice, the editor showing that visit.
#include "WindowRegistry.h"

#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/search/PatientSearch.h"
#include "database/search/PatientVisitSearch.h"
#include "database/search/PatientVisitSearches.h"
#include "userinterface/visititems/AddComplaintDialog.h"
#include "userinterface/visititems/AddDiagnosisDialog.h"
#include "userinterface/visititems/AddInvestigationDialog.h"
#include "userinterface/visititems/AddPrescriptionDialog.h"
#include "userinterface/visititems/AddTreatmentDialog.h"
#include "userinterface/visititems/ChooseMedicineDialog.h"
#include "userinterface/visititems/EditComplaintDialog.h"
#include "userinterface/visititems/EditDiagnosisDialog.h"
#include "userinterface/visititems/EditInvestigationDialog.h"
#include "userinterface/visititems/EditPrescriptionDialog.h"
#include "userinterface/visititems/EditTreatmentDialog.h"
#include "userinterface/visits/PatientVisitDialog.h"

namespace {

// Most kinds of item first, then most items.
qsizetype itemCount(const PatientVisit& visit)
{
    const auto count = [](const auto& list) { return list ? list->size() : qsizetype(0); };
    const auto kind = [](const auto& list) { return list && !list->isEmpty() ? qsizetype(1000) : qsizetype(0); };
    return kind(visit.complaints) + kind(visit.investigations) + kind(visit.diagnoses) + kind(visit.treatments)
        + kind(visit.prescriptions) + count(visit.complaints) + count(visit.investigations) + count(visit.diagnoses)
        + count(visit.treatments) + count(visit.prescriptions);
}

// Stored visits of the sample practice with all their items.
QList<std::shared_ptr<PatientVisit>> sampleVisits()
{
    PatientVisitSearch search = PatientVisitSearches::withEveryList();
    search.limit = 200;
    return PatientVisitDAO::instance()->find(&search);
}

// The visit with the most kinds of item.
std::shared_ptr<PatientVisit> sampleVisit()
{
    std::shared_ptr<PatientVisit> richest = std::make_shared<PatientVisit>();
    for (const std::shared_ptr<PatientVisit>& visit : sampleVisits()) {
        if (itemCount(*visit) > itemCount(*richest))
            richest = visit;
    }
    return richest;
}

// The first stored item of the kind.
template <typename R>
std::shared_ptr<R> firstOf(std::optional<QList<std::shared_ptr<R>>> PatientVisit::*list)
{
    for (const std::shared_ptr<PatientVisit>& visit : sampleVisits()) {
        const std::optional<QList<std::shared_ptr<R>>>& items = (*visit).*list;
        if (items && !items->isEmpty())
            return items->first();
    }
    return std::make_shared<R>();
}

// The add dialogs hand their record back through this list, which must
// outlive the window.
template <typename R>
QList<std::shared_ptr<R>>& collection()
{
    static QList<std::shared_ptr<R>> records;
    return records;
}

// The editor over the richest sample visit and its patient, on the tab.
PatientVisitDialog* sampleEditor(int tab)
{
    PatientVisitDialog* dialog = MyQDialog::create<PatientVisitDialog>();
    const std::shared_ptr<PatientVisit> visit = sampleVisit();
    PatientSearch search;
    search.patientId = visit->patientId;
    const QList<std::shared_ptr<Patient>> patients = PatientDAO::instance()->find(&search);
    if (!patients.isEmpty())
        dialog->showPatient(patients.first());
    // The sample practice records no vital signs; the picture shows some.
    if (!visit->weight) {
        visit->temperature = 37;
        visit->pulseRate = 76;
        visit->pulseRateType = QStringLiteral("Regular");
        visit->systolicBloodPressure = 120;
        visit->diastolicBloodPressure = 80;
        visit->weight = 70;
        visit->height = 175.0f;
        visit->respiratoryRate = 16;
        visit->oxygenSaturation = 98;
        visit->painLevel = 2;
        visit->bloodGlucoseLevel = 95.0f;
    }
    dialog->populateViewsWithPatientVisit(*visit);
    dialog->tabWidget->setCurrentIndex(tab);
    // As the window would if it opened there: the focus on the tab's first field.
    Utilities::focusFirstField(dialog);
    return dialog;
}

const WindowRegistration registration{
    {QStringLiteral("PatientVisitDialog"), QString(), [] { return sampleEditor(0); }},
    {QStringLiteral("PatientVisitDialog"), QStringLiteral("investigations"), [] { return sampleEditor(1); }},
    {QStringLiteral("PatientVisitDialog"), QStringLiteral("diagnoses"), [] { return sampleEditor(2); }},
    {QStringLiteral("PatientVisitDialog"), QStringLiteral("treatments"), [] { return sampleEditor(3); }},
    {QStringLiteral("PatientVisitDialog"), QStringLiteral("prescriptions"), [] { return sampleEditor(4); }},
    {QStringLiteral("PatientVisitDialog"), QStringLiteral("empty"), [] { return MyQDialog::create<PatientVisitDialog>(); }},
    {QStringLiteral("AddComplaintDialog"), QString(),
     [] { return MyQDialog::create<AddComplaintDialog>(collection<Complaint>()); }},
    {QStringLiteral("EditComplaintDialog"), QString(),
     [] { return MyQDialog::create<EditComplaintDialog>(firstOf(&PatientVisit::complaints)); }},
    {QStringLiteral("AddDiagnosisDialog"), QString(),
     [] { return MyQDialog::create<AddDiagnosisDialog>(collection<Diagnosis>()); }},
    {QStringLiteral("EditDiagnosisDialog"), QString(),
     [] { return MyQDialog::create<EditDiagnosisDialog>(firstOf(&PatientVisit::diagnoses)); }},
    {QStringLiteral("AddInvestigationDialog"), QString(),
     [] {
         return MyQDialog::create<AddInvestigationDialog>(collection<Investigation>(),
                                                          std::optional<QDateTime>(QDateTime::currentDateTime()));
     }},
    {QStringLiteral("EditInvestigationDialog"), QString(),
     [] { return MyQDialog::create<EditInvestigationDialog>(firstOf(&PatientVisit::investigations)); }},
    {QStringLiteral("AddTreatmentDialog"), QString(),
     [] { return MyQDialog::create<AddTreatmentDialog>(collection<Treatment>()); }},
    {QStringLiteral("EditTreatmentDialog"), QString(),
     [] { return MyQDialog::create<EditTreatmentDialog>(firstOf(&PatientVisit::treatments)); }},
    {QStringLiteral("AddPrescriptionDialog"), QString(),
     [] { return MyQDialog::create<AddPrescriptionDialog>(collection<Prescription>()); }},
    {QStringLiteral("EditPrescriptionDialog"), QString(),
     [] { return MyQDialog::create<EditPrescriptionDialog>(firstOf(&PatientVisit::prescriptions)); }},
    {QStringLiteral("ChooseMedicineDialog"), QString(),
     [] { return MyQDialog::create<ChooseMedicineDialog>(collection<Preset>()); }},
};

} // namespace
