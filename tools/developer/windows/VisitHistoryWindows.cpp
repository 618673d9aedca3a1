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
#include "userinterface/visits/AddPatientVisitDialog.h"
#include "userinterface/visits/ChoosePatientVisitDialog.h"
#include "userinterface/visits/EditPatientVisitDialog.h"
#include "userinterface/visits/PatientVisitHistoryDialog.h"
#include "userinterface/visits/PatientVisitViewDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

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

// The stand-in's practice starts empty: a patient with two visits of this
// month, so that the client's window shows rows.
QWidget* clientPatientWindow()
{
    const std::shared_ptr<WebServiceClient> client = ApplicationUtilities::serviceClient();
    Payload search = MyQDialog::payload();
    search.patientSearch = std::make_shared<PatientSearch>();
    search.patientSearch->name = QStringLiteral("Salma Hany Fawzy");
    QList<std::shared_ptr<Patient>> found = client->searchPatients(search);
    if (found.isEmpty()) {
        Payload add = MyQDialog::payload();
        add.patient = std::make_shared<Patient>();
        add.patient->name = search.patientSearch->name;
        add.patient->gender = QStringLiteral("Female");
        client->addPatient(add);
        found = client->searchPatients(search);
        for (const int daysAgo : {2, 9}) {
            Payload visit = MyQDialog::payload();
            visit.patientVisit = std::make_shared<PatientVisit>();
            visit.patientVisit->patientId = found.first()->patientId;
            visit.patientVisit->visitDate = QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(10, 30));
            visit.patientVisit->notes = QStringLiteral("Follow-up of the blood pressure");
            client->addPatientVisit(visit);
        }
    }
    return MyQDialog::create<PatientVisitHistoryDialog>(found.first());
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
    {QStringLiteral("PatientVisitHistoryDialog"), QStringLiteral("client"), clientPatientWindow, true},
    {QStringLiteral("PatientVisitViewDialog"), QString(),
     [] { return MyQDialog::create<PatientVisitViewDialog>(sampleVisitId()); }},
};

} // namespace
