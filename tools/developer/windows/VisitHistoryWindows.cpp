// The windows around the visit editor: adding and editing a visit, the
// chooser of a visit to edit, the visit history as the main window's page
// and as the window of one patient, and the visit report, over the sample
// practice (patient 1 and a stored visit).
#include "WindowRegistry.h"

#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/search/PatientSearch.h"
#include "database/search/PatientVisitSearch.h"
#include "userinterface/AddPatientVisitDialog.h"
#include "userinterface/ChoosePatientVisitDialog.h"
#include "userinterface/EditPatientVisitDialog.h"
#include "userinterface/PatientVisitHistoryDialog.h"
#include "userinterface/PatientVisitViewDialog.h"

#include <QDateTimeEdit>

namespace {

std::shared_ptr<Patient> samplePatient()
{
    PatientSearch search;
    search.patientId = 1;
    const QList<std::shared_ptr<Patient>> found = PatientDAO::instance()->find(&search);
    return found.isEmpty() ? std::make_shared<Patient>() : found.first();
}

// The newest stored visit of the practice.
qint64 sampleVisitId()
{
    PatientVisitSearch search;
    search.limit = 1;
    const QList<std::shared_ptr<PatientVisit>> found = PatientVisitDAO::instance()->find(&search);
    return found.isEmpty() || !found.first()->patientVisitId ? 0 : *found.first()->patientVisitId;
}

const WindowRegistration registration{
    {QStringLiteral("AddPatientVisitDialog"), QString(),
     [] { return MyQDialog::create<AddPatientVisitDialog>(samplePatient()); }},
    {QStringLiteral("EditPatientVisitDialog"), QString(),
     [] { return MyQDialog::create<EditPatientVisitDialog>(sampleVisitId()); }},
    {QStringLiteral("ChoosePatientVisitDialog"), QString(),
     [] { return MyQDialog::create<ChoosePatientVisitDialog>(samplePatient()); }},
    {QStringLiteral("ChoosePatientVisitDialog"), QStringLiteral("empty"),
     [] { return MyQDialog::create<ChoosePatientVisitDialog>(); }},
    {QStringLiteral("PatientVisitHistoryDialog"), QString(),
     [] {
         auto* page = MyQDialog::create<PatientVisitHistoryDialog>();
         // Every visit of the practice, not only those of the last month.
         page->fromDateTimeEdit->setDate(QDate(1990, 1, 1));
         page->searchButtonClicked();
         return page;
     }},
    {QStringLiteral("PatientVisitHistoryDialog"), QStringLiteral("patient"),
     [] { return MyQDialog::create<PatientVisitHistoryDialog>(samplePatient()); }},
    {QStringLiteral("PatientVisitViewDialog"), QString(),
     [] { return MyQDialog::create<PatientVisitViewDialog>(sampleVisitId()); }},
};

} // namespace
