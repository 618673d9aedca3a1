// The patient windows: the patients page, add, edit and choose, the
// patients report and the profile item dialogs.
#include "WindowRegistry.h"

#include "bean/ApplicationState.h"
#include "database/model/Allergy.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "userinterface/patients/AddPatientDialog.h"
#include "userinterface/patients/ChoosePatientDialog.h"
#include "userinterface/patients/EditPatientDialog.h"
#include "userinterface/patients/SearchPatientDialog.h"
#include "userinterface/patients/ViewPatientsDialog.h"
#include "userinterface/profileitems/ProfileItemDialogs.h"

#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include "enumeration/TextConstant.h"
#include "utility/Preferences.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTableView>
#include <QTimer>

namespace {

// The hand-back lists of the dialogs that are drawn: they outlive them.
QList<std::shared_ptr<Patient>>& chosenPatients()
{
    // Created on the first call and kept until the program ends, so a dialog may hold a reference
    // to it for its whole life.
    static QList<std::shared_ptr<Patient>> patients;
    return patients;
}

// Each record type has a list of its own, shared by the Add and the Edit dialog of that type.
template <class Record>
QList<std::shared_ptr<Record>>& handedBack()
{
    static QList<std::shared_ptr<Record>> records;
    return records;
}

// Gives no id when the list is absent or empty, so the dialog is then built for an item without a
// preset.
std::optional<qint64> firstPresetId(const std::shared_ptr<PresetList>& presets)
{
    return presets && !presets->isEmpty() ? presets->first()->presetId : std::nullopt;
}

// Builds an Edit dialog over a sample record. The common fields are set first and fill() adds what
// differs by type, so fill() can also override them. The assignment replaces the list's content,
// which leaves exactly one record to edit however often the builder runs.
template <class Dialog, class Record>
QWidget* editItem(const std::function<void(Record&)>& fill)
{
    auto record = std::make_shared<Record>();
    record->startDate = QDateTime(QDate(2016, 3, 1), QTime(0, 0));
    record->notes = QStringLiteral("Since childhood");
    fill(*record);
    handedBack<Record>() = {record};
    return MyQDialog::create<Dialog>(handedBack<Record>());
}

// Declared ahead because clientSearchPage() ends by calling it.
QWidget* searchPage();

// The stand-in's practice starts empty: two patients, so that the
// client's page shows rows.
QWidget* clientSearchPage()
{
    const std::shared_ptr<WebServiceClient> client = ApplicationUtilities::serviceClient();
    Payload search = MyQDialog::payload();
    search.patientSearch = std::make_shared<PatientSearch>();
    // One row is enough to tell whether the practice is empty.
    search.patientSearch->limit = 1;
    if (client->searchPatients(search).isEmpty()) {
        for (const auto& [name, mobile] : {std::pair{QStringLiteral("Nadia Farouk Salem"), QStringLiteral("01002223334")},
                                           std::pair{QStringLiteral("Karim Adel Hosny"), QStringLiteral("01115556667")}}) {
            // Each request starts from a fresh payload, so the search criteria above are not sent
            // along with a new patient.
            Payload add = MyQDialog::payload();
            add.patient = std::make_shared<Patient>();
            add.patient->name = name;
            add.patient->mobile = mobile;
            add.patient->gender = QStringLiteral("Male");
            client->addPatient(add);
        }
    }
    return searchPage();
}

// Runs the search as a click on its button would, instead of leaving the page as it is first
// built.
QWidget* searchPage()
{
    auto* page = MyQDialog::create<SearchPatientDialog>();
    page->searchButtonClicked();
    return page;
}

// The page as a user of the computer meets it the first time: New Patient
// in its orange border, which the page draws a moment after it is built.
QWidget* firstUsePage()
{
    // Has to precede the page's construction, so that the page finds no trace of an earlier use.
    // In the gallery the preferences were redirected to the temporary folder before.
    Preferences::open()->remove(TextConstant::FIRST_TIME_PREFERENCE_KEY);
    auto* page = MyQDialog::create<SearchPatientDialog>();
    page->searchButtonClicked();
    QEventLoop loop;
    // The wait is part of the builder because the gallery's own 150 ms after showing a window are
    // meant for ordinary pages; the 400 ms here come on top of them.
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    return page;
}

// The page with the menu of a right click on its first row, opened once
// the page is shown; the gallery draws the open menu over the page.
QWidget* contextMenuPage()
{
    auto* page = MyQDialog::create<SearchPatientDialog>();
    page->searchButtonClicked();
    // Becomes null when the page is deleted, so the timer's function can tell that there is
    // nothing left to act on.
    const QPointer<SearchPatientDialog> shown(page);
    // The timer cannot fire before the page is shown, because no event loop runs between this line
    // and the caller's show(). Its 50 ms end well inside the 150 ms that the gallery waits before
    // it takes the picture.
    QTimer::singleShot(50, page, [shown] {
        if (!shown)
            return;
        QTableView* table = shown->patientsTableView;
        table->selectRow(0);
        // The signal is emitted by hand in place of a real right click. The position is the centre
        // of the first row's first cell, in the coordinates of the table's viewport, which
        // visualRect() uses.
        emit table->customContextMenuRequested(table->visualRect(table->model()->index(0, 0)).center());
    });
    return page;
}

// A patient dialog with one of its tabs current.
template <class Dialog>
QWidget* onTab(Dialog* dialog, const char* tab)
{
    // The tab is found by its object name, so the text passed in must match the name given to the
    // widget in the dialog. The word template is required because the dialog's type is a template
    // parameter.
    dialog->tabWidget->setCurrentWidget(dialog->template findChild<QWidget*>(QString::fromLatin1(tab)));
    // As the window would if it opened there: the focus on the tab's first field.
    Utilities::focusFirstField(dialog);
    return dialog;
}

// Just the builders are stored while statics are set up; each runs when its window is asked for,
// once per language in the gallery. The Edit dialogs of a patient open id 1, which the sample
// practice provides; over a folder given with --folder it is that database's own patient 1. A
// state completes the name, as in "EditPatientDialog-allergies".
const WindowRegistration registration{
    {QStringLiteral("SearchPatientDialog"), QString(), searchPage},
    {QStringLiteral("SearchPatientDialog"), QStringLiteral("client"), clientSearchPage, true},
    {QStringLiteral("SearchPatientDialog"), QStringLiteral("first-use"), firstUsePage},
    {QStringLiteral("SearchPatientDialog"), QStringLiteral("context-menu"), contextMenuPage},
    {QStringLiteral("AddPatientDialog"), QString(), [] { return MyQDialog::create<AddPatientDialog>(); }},
    {QStringLiteral("AddPatientDialog"), QStringLiteral("notes"),
     [] { return onTab(MyQDialog::create<AddPatientDialog>(), "notesWidget"); }},
    {QStringLiteral("AddPatientDialog"), QStringLiteral("medical-problems"),
     [] { return onTab(MyQDialog::create<AddPatientDialog>(), "medicalProblemsWidget"); }},
    {QStringLiteral("EditPatientDialog"), QString(), [] { return MyQDialog::create<EditPatientDialog>(qint64(1)); }},
    {QStringLiteral("EditPatientDialog"), QStringLiteral("notes"),
     [] { return onTab(MyQDialog::create<EditPatientDialog>(qint64(1)), "notesWidget"); }},
    {QStringLiteral("EditPatientDialog"), QStringLiteral("medical-problems"),
     [] { return onTab(MyQDialog::create<EditPatientDialog>(qint64(1)), "medicalProblemsWidget"); }},
    {QStringLiteral("EditPatientDialog"), QStringLiteral("medications"),
     [] { return onTab(MyQDialog::create<EditPatientDialog>(qint64(1)), "medicationsWidget"); }},
    {QStringLiteral("EditPatientDialog"), QStringLiteral("allergies"),
     [] { return onTab(MyQDialog::create<EditPatientDialog>(qint64(1)), "allergiesWidget"); }},
    {QStringLiteral("ChoosePatientDialog"), QString(),
     [] { return MyQDialog::create<ChoosePatientDialog>(chosenPatients()); }},
    {QStringLiteral("ViewPatientsDialog"), QString(), [] { return MyQDialog::create<ViewPatientsDialog>(); }},
    {QStringLiteral("AddMedicalProblemDialog"), QString(),
     [] { return MyQDialog::create<AddMedicalProblemDialog>(handedBack<MedicalProblem>()); }},
    {QStringLiteral("EditMedicalProblemDialog"), QString(),
     [] {
         // The dialog type is named along with its record type, which also selects the list that
         // the record is handed over in.
         return editItem<EditMedicalProblemDialog, MedicalProblem>(
             [](MedicalProblem& item) {
                 // The preset is looked up when the builder runs, since the preset lists are
                 // filled by the start-up.
                 item.medicalProblemPresetId = firstPresetId(ApplicationState::medicalProblems());
                 // Later than the start date of 1 March 2016 set by editItem(), so the item shows
                 // a finished period.
                 item.endDate = QDateTime(QDate(2017, 5, 1), QTime(0, 0));
             });
     }},
    {QStringLiteral("AddMedicationDialog"), QString(),
     [] { return MyQDialog::create<AddMedicationDialog>(handedBack<Medication>()); }},
    {QStringLiteral("EditMedicationDialog"), QString(),
     [] {
         return editItem<EditMedicationDialog, Medication>(
             [](Medication& item) { item.medicationPresetId = firstPresetId(ApplicationState::medicines()); });
     }},
    {QStringLiteral("AddAllergyDialog"), QString(),
     [] { return MyQDialog::create<AddAllergyDialog>(handedBack<Allergy>()); }},
    {QStringLiteral("EditAllergyDialog"), QString(),
     [] {
         return editItem<EditAllergyDialog, Allergy>([](Allergy& item) {
             // Here the type is set next to the preset, a field that the other two kinds of item
             // are not given.
             item.allergyPresetId = firstPresetId(ApplicationState::allergies());
             item.allergyType = QStringLiteral("Food");
         });
     }},
};

} // namespace
