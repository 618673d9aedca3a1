// The patient profile windows: the profile editor and the profile report,
// for the sample patient whose id is 1, and on a client for the stand-in's
// own sample patient.
#include "WindowRegistry.h"

#include "bean/ApplicationState.h"
#include "database/model/Allergy.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/Patient.h"
#include "database/model/Preset.h"
#include "database/search/PatientSearch.h"
#include "enumeration/AllergyType.h"
#include "enumeration/Gender.h"
#include "enumeration/PresetType.h"
#include "operation/PickListStore.h"
#include "userinterface/profile/EditPatientProfileDialog.h"
#include "userinterface/profile/ViewPatientProfileDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QDateTime>

namespace {

// Serves both as the search key and as the stored name in standInPatientId, so the search after
// adding can find the patient just added.
const QString sampleName = QStringLiteral("Samir Adel Mansour");

// Returns a fresh envelope by value, so that each request adds its own part without carrying over
// fields of another one.
Payload credentials()
{
    Payload envelope;
    envelope.username = ApplicationState::username();
    envelope.password = ApplicationState::password();
    return envelope;
}

std::optional<qint64> storedPreset(const PickListStore& store, PresetType type, const QString& name)
{
    auto preset = std::make_shared<Preset>();
    preset->presetType = value(type);
    preset->name = name;
    // The id is read from the object that addPreset returns, not from the one built above, and is
    // passed on as an optional without a check.
    return store.addPreset(preset, credentials())->presetId;
}

// The stand-in starts empty: its sample patient, with a profile, is stored
// through the web service the first time a window asks for him.
qint64 standInPatientId()
{
    const std::shared_ptr<WebServiceClient> client = ApplicationUtilities::serviceClient();
    PatientSearch byName;
    byName.name = sampleName;
    Payload search = credentials();
    search.patientSearch = std::make_shared<PatientSearch>(byName);
    // Searching before adding lets a second opening reuse the patient; without it each opening
    // would store another patient and three more presets.
    QList<std::shared_ptr<Patient>> found = client->searchPatients(search);
    if (found.isEmpty()) {
        const PickListStore store(nullptr, nullptr, client);
        auto problem = std::make_shared<MedicalProblem>();
        // The items refer to their presets by id, so each preset is stored before the item that
        // names it, and all of them before the patient.
        problem->medicalProblemPresetId = storedPreset(store, PresetType::MEDICAL_PROBLEM, QStringLiteral("Asthma"));
        problem->startDate = QDateTime(QDate(2015, 9, 1), QTime(0, 0));
        auto medication = std::make_shared<Medication>();
        medication->medicationPresetId = storedPreset(store, PresetType::MEDICINE, QStringLiteral("Salbutamol"));
        auto allergy = std::make_shared<Allergy>();
        allergy->allergyPresetId = storedPreset(store, PresetType::ALLERGY, QStringLiteral("Penicillin"));
        allergy->allergyType = value(AllergyType::MEDICATION);
        auto patient = std::make_shared<Patient>();
        patient->name = sampleName;
        patient->gender = value(Gender::MALE);
        patient->birthDate = QDateTime(QDate(1980, 4, 12), QTime(0, 0));
        patient->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{problem};
        patient->medications = QList<std::shared_ptr<Medication>>{medication};
        patient->allergies = QList<std::shared_ptr<Allergy>>{allergy};
        // A new envelope rather than the search one, which must stay unchanged for the second
        // search below.
        Payload added = credentials();
        added.patient = patient;
        client->addPatient(added);
        // The id is taken from a found patient, not from the local object, so the same search runs
        // again once the patient is stored.
        found = client->searchPatients(search);
    }
    // Covers both an empty result and a found patient without an id. The emptiness test must come
    // first, because first() requires a non-empty list. Where several patients match, the first
    // one is used.
    if (found.isEmpty() || !found.first()->patientId)
        throw std::runtime_error("the stand-in holds no sample patient");
    return *found.first()->patientId;
}

// The editor of the sample patient with the tab of that page current.
QWidget* editorOnPage(const char* page)
{
    // A null from open is passed on to the caller, with the tab and focus steps skipped.
    EditPatientProfileDialog* dialog = EditPatientProfileDialog::open(1);
    if (dialog != nullptr) {
        // The page is found by its Qt object name, for instance "medicationsWidget" for the
        // medications variant. The compiler cannot check that name: with a misspelt one findChild
        // returns null and the tab bar stays where it was.
        dialog->tabWidget->setCurrentWidget(dialog->findChild<QWidget*>(QString::fromLatin1(page)));
        // As the window would if it opened there: the focus on the tab's first field.
        Utilities::focusFirstField(dialog);
    }
    return dialog;
}

// The rows that end in true take their id from standInPatientId, the others use patient 1 or no
// patient. That call stays inside the lambdas, so the service is contacted only when such a window
// is built, not while the program starts.
const WindowRegistration registration{
    {QStringLiteral("EditPatientProfileDialog"), QString(), [] { return EditPatientProfileDialog::open(1); }},
    {QStringLiteral("EditPatientProfileDialog"), QStringLiteral("medical-problems"),
     [] { return editorOnPage("medicalProblemsWidget"); }},
    {QStringLiteral("EditPatientProfileDialog"), QStringLiteral("medications"),
     [] { return editorOnPage("medicationsWidget"); }},
    {QStringLiteral("EditPatientProfileDialog"), QStringLiteral("allergies"),
     [] { return editorOnPage("allergiesWidget"); }},
    {QStringLiteral("EditPatientProfileDialog"), QStringLiteral("client"),
     [] { return EditPatientProfileDialog::open(standInPatientId()); }, true},
    {QStringLiteral("ViewPatientProfileDialog"), QString(),
     [] { return MyQDialog::create<ViewPatientProfileDialog>(qint64(1)); }},
    {QStringLiteral("ViewPatientProfileDialog"), QStringLiteral("client"),
     [] { return MyQDialog::create<ViewPatientProfileDialog>(standInPatientId()); }, true},
    {QStringLiteral("ViewPatientProfileDialog"), QStringLiteral("without-patient"),
     [] { return MyQDialog::create<ViewPatientProfileDialog>(); }},
};

} // namespace
