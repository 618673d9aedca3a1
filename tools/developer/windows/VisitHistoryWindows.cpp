// The windows around the visit editor: adding and editing a visit, the
// chooser of a visit to edit, the visit history as the main window's page
// and as the window of one patient, and the visit report, over the sample
// practice (its newest visit and that visit's patient).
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

// The newest stored visit of the practice.
std::shared_ptr<PatientVisit> sampleVisit()
{
    PatientVisitSearch search;
    search.limit = 1;
    const QList<std::shared_ptr<PatientVisit>> found = PatientVisitDAO::instance()->find(&search);
    return found.isEmpty() ? std::make_shared<PatientVisit>() : found.first();
}

qint64 sampleVisitId()
{
    return sampleVisit()->patientVisitId.value_or(0);
}

// The patient of that visit, who has a history to show.
std::shared_ptr<Patient> samplePatient()
{
    PatientSearch search;
    search.patientId = sampleVisit()->patientId.value_or(1);
    const QList<std::shared_ptr<Patient>> found = PatientDAO::instance()->find(&search);
    return found.isEmpty() ? std::make_shared<Patient>() : found.first();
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
     [] {
         auto* window = MyQDialog::create<PatientVisitHistoryDialog>(samplePatient());
         window->fromDateTimeEdit->setDate(QDate(1990, 1, 1));
         window->searchButtonClicked();
         return window;
     }},
    {QStringLiteral("PatientVisitViewDialog"), QString(),
     [] { return MyQDialog::create<PatientVisitViewDialog>(sampleVisitId()); }},
};

} // namespace
