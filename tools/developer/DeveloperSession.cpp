#include "DeveloperSession.h"

#include "MainComputerStandIn.h"
#include "PracticeGenerator.h"

#include "bean/ApplicationState.h"
#include "webservice/Payload.h"
#include "database/DatabaseCredentials.h"
#include "database/dao/PatientDAO.h"
#include "database/model/Allergy.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/Patient.h"
#include "database/model/SystemUser.h"
#include "enumeration/AllergyType.h"
#include "enumeration/Gender.h"
#include "enumeration/Privilege.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/SingleInstanceLock.h"
#include "userinterface/mainwindow/FamilyWindowOpeners.h"
#include "utility/Configuration.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include <QDateTime>

namespace DeveloperSession {

namespace {

std::unique_ptr<MainComputerStandIn>& standIn()
{
    static std::unique_ptr<MainComputerStandIn> running;
    return running;
}

// The service client to go back to; null as long as client mode has not been used.
std::shared_ptr<WebServiceClient>& standaloneClient()
{
    static std::shared_ptr<WebServiceClient> client;
    return client;
}

// Sets one bit for each privilege, at the position of its value: values 0 and 3 give 1 + 8 = 9.
// The 1 is widened to qint64 before the shift, as a plain int could not reach the bits above 31.
qint64 allPrivileges()
{
    qint64 mask = 0;
    for (const Privilege privilege : Enums::values<Privilege>())
        mask |= qint64(1) << value(privilege);
    return mask;
}

} // namespace

QString developerUsername()
{
    return Configuration::text(QStringLiteral("developer/username"), DatabaseCredentials::administratorUsername());
}

void startOverSamplePractice(const QString& folder)
{
    Practice::Size size;
    size.patients = 24;
    size.visitsPerPatient = 2;
    size.busyPatientVisits = 6;
    // Comes before start(), which opens the "data" file written here.
    Practice::generate(folder + QStringLiteral("data"), DatabaseCredentials::databaseKey(), size);
    start(folder);
    // Windows opened for "the patient whose id is 1" find him here.
    Patient patient;
    patient.patientId = 1;
    patient.name = QStringLiteral("Samir Adel Mansour");
    patient.gender = value(Gender::MALE);
    patient.mobile = QStringLiteral("01001234567");
    patient.birthDate = QDateTime(QDate(1980, 4, 12), QTime(0, 0));
    // The patient is stored first without a profile; the change() at the end writes him again with
    // one.
    PatientDAO::instance()->copy(patient);
    // His profile, for the windows that show one.
    const auto first = [](const std::shared_ptr<PresetList>& presets) {
        // An absent or empty preset list gives no id, so the profile item is then stored without a
        // preset.
        return presets && !presets->isEmpty() ? presets->first()->presetId : std::nullopt;
    };
    auto problem = std::make_shared<MedicalProblem>();
    // The preset lists are read from the application state, so this part depends on start() having
    // run.
    problem->medicalProblemPresetId = first(ApplicationState::medicalProblems());
    problem->startDate = QDateTime(QDate(2015, 9, 1), QTime(0, 0));
    problem->notes = QStringLiteral("Worse in winter");
    auto medication = std::make_shared<Medication>();
    medication->medicationPresetId = first(ApplicationState::medicines());
    medication->startDate = QDateTime(QDate(2016, 1, 10), QTime(0, 0));
    auto allergy = std::make_shared<Allergy>();
    allergy->allergyPresetId = first(ApplicationState::allergies());
    allergy->allergyType = value(AllergyType::MEDICATION);
    allergy->startDate = QDateTime(QDate(2010, 6, 1), QTime(0, 0));
    patient.notes = QStringLiteral("Non-smoker");
    patient.medicalProblems = QList<std::shared_ptr<MedicalProblem>>{problem};
    patient.medications = QList<std::shared_ptr<Medication>>{medication};
    patient.allergies = QList<std::shared_ptr<Allergy>>{allergy};
    PatientDAO::instance()->change(patient);
}

void start(const QString& folder)
{
    ApplicationUtilities::StartupOptions options;
    options.programFolder = folder;
    ApplicationUtilities::initializeApplication(options);
    // Pages opened alone (the patients page) open the other families' windows too.
    FamilyWindowOpeners::install();
    logIn();
}

void logIn()
{
    ApplicationState::username(developerUsername());
    const QString storedPassword = Configuration::text(QStringLiteral("developer/storedPassword"), QString());
    // An empty setting becomes "no password" and not an empty password.
    ApplicationState::password(storedPassword.isEmpty() ? std::nullopt : std::optional<QString>(storedPassword));
    // The id is set without looking the account up in the database.
    ApplicationState::id(1);
    ApplicationState::name(developerUsername());
    ApplicationState::privileges(allPrivileges());
}

void useClientMode(const QString& folder)
{
    if (!standIn()) {
        MainComputerStandIn::Options options;
        options.databasePath = folder + QStringLiteral("standin-data");
        standIn() = std::make_unique<MainComputerStandIn>(options);
        standIn()->start();
    }
    if (!standaloneClient())
        standaloneClient() = ApplicationUtilities::serviceClient();
    ApplicationState::standaloneMode(false);
    const std::shared_ptr<WebServiceClient> client
        = Utilities::createWebServiceClient(standIn()->baseAddress(), WebServiceTimeouts::cachedClientInMilliseconds);
    ApplicationUtilities::serviceClient(client);
    Payload login;
    login.username = DatabaseCredentials::administratorUsername();
    login.password = DatabaseCredentials::administratorInitialPassword();
    const std::shared_ptr<SystemUser> user = client->login(login);
    ApplicationState::username(user->username);
    ApplicationState::password(user->password);
    ApplicationState::id(user->systemUserId);
    ApplicationState::name(user->name);
    ApplicationState::privileges(allPrivileges());
}

void useStandaloneMode()
{
    ApplicationState::standaloneMode(true);
    // Nothing is saved when client mode was never used, and the current client then stays.
    if (standaloneClient())
        ApplicationUtilities::serviceClient(standaloneClient());
    logIn();
}

void finish()
{
    if (standIn()) {
        standIn()->stop();
        standIn().reset();
    }
    // Scheduled tasks end before the database does, so that none of them finds it closed.
    ApplicationUtilities::stopScheduledTasks();
    ApplicationUtilities::shutdownDatabase();
    // The sample practice's folder goes before the process does.
    SingleInstanceLock::releaseAll();
}

} // namespace DeveloperSession
