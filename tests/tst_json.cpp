/*
 * Checks how JsonCodec turns records into JSON text and back. Builder functions fill records with
 * known values, and the expected texts are written out by hand; goldenForm_data pairs the two, and
 * goldenForm encodes, compares, decodes and encodes again. The other tests take one rule at a
 * time: members left out or written as null, exact 64-bit numbers, float and Base64 forms, the
 * path named in a refusal, and the limits on depth and memory. A new field has to be added to the
 * builder and to the expected texts that contain its record, at the place where the codec writes
 * it.
 */
#include "database/model/ApplicationInformation.h"
#include "database/model/Investigation.h"
#include "database/model/PatientFile.h"
#include "database/serialization/JsonCodec.h"
#include "database/serialization/JsonReader.h"
#include "report/PatientsReport.h"
#include "utility/Utilities.h"
#include "webservice/CrashReport.h"
#include "webservice/Payload.h"

#include "ProcessMemory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>
#include <typeinfo>

Q_DECLARE_METATYPE(const RecordDescriptor*)

// Declared ahead of the expected texts: moc reads raw string literals as
// plain ones and would lose its place in them.
class TestJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs these slots in this order and takes a slot ending in _data as the table for the
    // slot of the same name. The bodies follow behind the raw string literals, which is why the
    // class holds declarations alone.
    void goldenForm_data();
    void goldenForm();
    void nestedRecordsKeepTheirTypes();
    void payloadLeavesOutEmptySlots();
    void recordInsidePayloadWritesItsNulls();
    void investigationLeavesOutNoneEvenInsideAVisit();
    void crashReportWithoutMessage();
    void nullAndMissingMembersReadAsNone();
    void unknownMembersAreIgnored();
    void aReadRecordKnowsWhichMembersItsTextCarried();
    void patientFileAliases();
    void idsAreExact_data();
    void idsAreExact();
    void floatingPointForms_data();
    void floatingPointForms();
    void base64_data();
    void base64();
    void malformedInputIsRefused_data();
    void malformedInputIsRefused();
    void refusalNeverQuotesTheValue();
    void lists();
    void readerRefusesWhatIsNotJson_data();
    void readerRefusesWhatIsNotJson();
    void readerReadsStringsAndNumbers();
    void deepNestingIsRefused_data();
    void deepNestingIsRefused();
    void ignoredMemberCostsNoMemory();
    void listRecordsKeepExactIdsAndTheLastDuplicate();
    void wholeNumberForms_data();
    void wholeNumberForms();
};

namespace {

// The expected texts below are written out in a readable layout; this drops
// the blanks between tokens (never inside strings), giving the compact form
// that encode() writes.
QByteArray json(const char* pretty)
{
    // The text may be a fragment, as expectedPayload() and goldenForm_data() join several results.
    // Each call starts outside a string, so a fragment has to be cut between two tokens and not
    // inside quotes.
    QByteArray out;
    bool inString = false;
    bool escaped = false;
    for (const char* c = pretty; *c; ++c) {
        if (inString) {
            out.append(*c);
            // A backslash shields the character after it. The quote in \" therefore does not end
            // the string, and in C:\\Backups the second backslash clears the flag instead of
            // shielding the B.
            if (escaped)
                escaped = false;
            else if (*c == '\\')
                escaped = true;
            else if (*c == '"')
                inString = false;
        } else if (*c == '"') {
            inString = true;
            out.append(*c);
        } else if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r') {
            out.append(*c);
        }
    }
    return out;
}

// Takes the same number that the encoded text shows, so a date in a builder and its expected text
// can be compared by eye.
QDateTime at(qint64 milliseconds)
{
    return Utilities::fromEpochMilliseconds(milliseconds);
}

// The two times differ and neither is a whole second. Swapped dates and lost milliseconds both
// become visible in the expected texts.
constexpr qint64 T1 = 1700000000123;
constexpr qint64 T2 = 1700000000456;
// Used as a patient id: a detour through double would turn it into 9007199254740992.
constexpr qint64 BIG = 9007199254740993; // 2^53 + 1: no double holds it
// The length is given because the first byte is zero and would otherwise end the text at once. The
// Base64 form in the expected texts, AAH+/w==, has a plus, a slash and padding in it.
const QByteArray FILE_BYTES("\x00\x01\xfe\xff", 4);

template <typename T>
std::shared_ptr<T> withId(qint64 id)
{
    auto record = std::make_shared<T>();
    // Sets the id through the setter the record types share, whatever the id field is called in
    // the type. The other fields stay as the constructor left them, which gives the short children
    // with many nulls in the expected texts.
    record->id(id);
    return record;
}

// ---- records with every field set ------------------------------------------

std::shared_ptr<Patient> fullPatient()
{
    // Some values are chosen for what they do to the encoder: an id beyond the exact range of
    // double, a negative preset id, quotes and a line break in the address, and a dash outside
    // ASCII in the notes.
    auto patient = std::make_shared<Patient>();
    patient->patientId = BIG;
    patient->name = QStringLiteral("Layla Haddad");
    patient->telephone = QStringLiteral("+961 1 234567");
    patient->mobile = QStringLiteral("+961 3 765432");
    patient->gender = QStringLiteral("Female");
    patient->identificationCard = QStringLiteral("A-12/34");
    patient->email = QStringLiteral("layla@example.com");
    patient->cityPresetId = -5;
    patient->address = QStringLiteral("Rue \"Verdun\" 12\nBeirut");
    patient->birthDate = at(631152000000);
    patient->maritalStatus = QStringLiteral("Married");
    patient->notes = QStringLiteral("Penicillin – see profile");
    patient->creationDate = at(T1);
    patient->lastUpdateDate = at(T2);
    // The lists to keep use ids 11 to 13 and the lists to remove use 21 to 23, so a list written
    // under the wrong member name would show.
    patient->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{withId<MedicalProblem>(11)};
    patient->medications = QList<std::shared_ptr<Medication>>{withId<Medication>(12)};
    patient->allergies = QList<std::shared_ptr<Allergy>>{withId<Allergy>(13)};
    patient->medicalProblemsToRemove = QList<std::shared_ptr<MedicalProblem>>{withId<MedicalProblem>(21)};
    patient->medicationsToRemove = QList<std::shared_ptr<Medication>>{withId<Medication>(22)};
    patient->allergiesToRemove = QList<std::shared_ptr<Allergy>>{withId<Allergy>(23)};
    patient->cityPresetDisplayName = QStringLiteral("Beirut");
    return patient;
}

std::shared_ptr<PatientVisit> fullVisit()
{
    auto visit = std::make_shared<PatientVisit>();
    visit->patientVisitId = 101;
    visit->patientId = BIG;
    // One millisecond after the start of the epoch: a small date must be written as 1 and not be
    // taken for a missing one.
    visit->visitDate = at(1);
    visit->notes = QStringLiteral("Follow-up");
    visit->visitCreationDate = at(T1);
    // The fields with whole values here are integers and are written without a fraction, in
    // contrast to the float fields such as height.
    visit->temperature = 37;
    visit->temperatureUnit = QStringLiteral("Celsius");
    visit->systolicBloodPressure = 120;
    visit->diastolicBloodPressure = 80;
    visit->pulseRate = 72;
    visit->pulseRateType = QStringLiteral("Regular");
    visit->respiratoryRate = 16;
    visit->painLevel = 3;
    visit->oxygenSaturation = 98;
    // The nearest float to 5.6 is about 5.5999999 when widened to double. The expected text has
    // 5.6, so the encoder must write the short form that belongs to the float.
    visit->bloodGlucoseLevel = 5.6f;
    visit->bloodGlucoseLevelUnit = QStringLiteral("mmol/L");
    visit->height = 172.5f;
    visit->heightUnit = QStringLiteral("Centimeter");
    visit->weight = 70;
    visit->weightUnit = QStringLiteral("Kilogram");
    visit->lastUpdateDate = at(T2);
    // Two complaints, where the other lists have one, so that the order within a list is checked
    // as well.
    visit->complaints = QList<std::shared_ptr<Complaint>>{withId<Complaint>(201), withId<Complaint>(202)};
    visit->investigations = QList<std::shared_ptr<Investigation>>{withId<Investigation>(301)};
    visit->diagnoses = QList<std::shared_ptr<Diagnosis>>{withId<Diagnosis>(401)};
    visit->treatments = QList<std::shared_ptr<Treatment>>{withId<Treatment>(501)};
    visit->prescriptions = QList<std::shared_ptr<Prescription>>{withId<Prescription>(601)};
    // The nested patient has an id and a name and nothing else; its remaining members are expected
    // as nulls within the visit.
    visit->patient = withId<Patient>(BIG);
    visit->patient->name = QStringLiteral("Layla Haddad");
    visit->complaintsToDelete = QList<std::shared_ptr<Complaint>>{withId<Complaint>(203)};
    visit->investigationsToDelete = QList<std::shared_ptr<Investigation>>{withId<Investigation>(302)};
    visit->diagnosesToDelete = QList<std::shared_ptr<Diagnosis>>{withId<Diagnosis>(402)};
    visit->treatmentsToDelete = QList<std::shared_ptr<Treatment>>{withId<Treatment>(502)};
    visit->prescriptionsToDelete = QList<std::shared_ptr<Prescription>>{withId<Prescription>(602)};
    return visit;
}

std::shared_ptr<Complaint> fullComplaint()
{
    // The three foreign ids are 1, 2 and 3, so two of them exchanged by mistake would not go
    // unnoticed.
    auto complaint = std::make_shared<Complaint>();
    complaint->complaintId = 201;
    complaint->patientId = 1;
    complaint->complaintPresetId = 2;
    complaint->patientVisitId = 3;
    complaint->notes = QStringLiteral("Since Monday");
    complaint->lastUpdateDate = at(T2);
    complaint->complaintPresetName = QStringLiteral("Headache");
    return complaint;
}

std::shared_ptr<Diagnosis> fullDiagnosis()
{
    // The members are expected in another order than for a complaint: here the visit id comes
    // before the preset id.
    auto diagnosis = std::make_shared<Diagnosis>();
    diagnosis->diagnosisId = 401;
    diagnosis->patientId = 1;
    diagnosis->patientVisitId = 3;
    diagnosis->diagnosisPresetId = 4;
    diagnosis->notes = QStringLiteral("Mild");
    diagnosis->lastUpdateDate = at(T2);
    diagnosis->diagnosisPresetName = QStringLiteral("Migraine");
    return diagnosis;
}

std::shared_ptr<Treatment> fullTreatment()
{
    auto treatment = std::make_shared<Treatment>();
    treatment->treatmentId = 501;
    // The visit id is expected before the patient id in this type, the other way round than in a
    // diagnosis.
    treatment->patientVisitId = 3;
    treatment->patientId = 1;
    treatment->treatmentDescription = QStringLiteral("Rest and fluids");
    treatment->lastUpdateDate = at(T2);
    return treatment;
}

std::shared_ptr<Prescription> fullPrescription()
{
    auto prescription = std::make_shared<Prescription>();
    prescription->prescriptionId = 601;
    prescription->patientId = 1;
    prescription->patientVisitId = 3;
    prescription->medicineConcentration = 2.5f;
    prescription->medicineConcentrationUnit = QStringLiteral("Milligram");
    prescription->medicinePresetId = 5;
    prescription->medicineForm = QStringLiteral("Tablet");
    prescription->instruction = QStringLiteral("Twice a day");
    prescription->dispense = 20;
    // Zero is a value: the expected text has refills as 0, and leaving it out or writing null
    // would be wrong.
    prescription->refills = 0;
    prescription->notes = QStringLiteral("After meals");
    prescription->lastUpdateDate = at(T2);
    prescription->medicinePresetName = QStringLiteral("Paracetamol");
    return prescription;
}

std::shared_ptr<InvestigationFile> fullInvestigationFile()
{
    // These values appear twice in the expected texts, once on their own and once inside the
    // investigation from fullInvestigation().
    auto file = std::make_shared<InvestigationFile>();
    file->investigationFileId = 701;
    file->investigationId = 301;
    file->file = FILE_BYTES;
    file->fileName = QStringLiteral("cbc.pdf");
    file->lastUpdateDate = at(T2);
    return file;
}

std::shared_ptr<Investigation> fullInvestigation()
{
    auto investigation = std::make_shared<Investigation>();
    investigation->investigationId = 301;
    investigation->patientId = 1;
    investigation->patientVisitId = 3;
    investigation->investigationType = QStringLiteral("Laboratory");
    investigation->name = QStringLiteral("Blood count");
    investigation->notes = QStringLiteral("Fasting");
    investigation->creationDate = at(T1);
    investigation->lastUpdateDate = at(T2);
    // The child is a completely filled file, which shows that bytes and dates are written inside a
    // nested list too.
    investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{fullInvestigationFile()};
    return investigation;
}

std::shared_ptr<MedicalProblem> fullMedicalProblem()
{
    // Start and end date differ from each other and from the last update, so the three dates of an
    // item cannot be exchanged unseen.
    auto item = std::make_shared<MedicalProblem>();
    item->medicalProblemId = 11;
    item->patientId = 1;
    item->medicalProblemPresetId = 6;
    item->startDate = at(1609459200000);
    item->endDate = at(1640995200000);
    item->notes = QStringLiteral("Controlled");
    item->lastUpdateDate = at(T2);
    item->medicalProblemPresetName = QStringLiteral("Hypertension");
    return item;
}

std::shared_ptr<Medication> fullMedication()
{
    // Same shape as a medical problem but with its own member names, so the descriptor of the
    // wrong type would be noticed.
    auto item = std::make_shared<Medication>();
    item->medicationId = 12;
    item->patientId = 1;
    item->medicationPresetId = 7;
    item->startDate = at(1609459200000);
    item->endDate = at(1640995200000);
    item->notes = QStringLiteral("Daily");
    item->lastUpdateDate = at(T2);
    item->medicationPresetName = QStringLiteral("Amlodipine");
    return item;
}

std::shared_ptr<Allergy> fullAllergy()
{
    // Has one member more than the other two items, the allergy type, expected between the patient
    // id and the preset id.
    auto item = std::make_shared<Allergy>();
    item->allergyId = 13;
    item->patientId = 1;
    item->allergyType = QStringLiteral("Drug");
    item->allergyPresetId = 8;
    item->startDate = at(1609459200000);
    item->endDate = at(1640995200000);
    item->notes = QStringLiteral("Rash");
    item->lastUpdateDate = at(T2);
    item->allergyPresetName = QStringLiteral("Penicillin");
    return item;
}

std::shared_ptr<PatientFile> fullPatientFile()
{
    // Four of these values are expected twice in the text: under the field names and again under
    // alias names starting with patientFile.
    auto file = std::make_shared<PatientFile>();
    file->patientFileId = 801;
    file->patientId = 1;
    file->fileTitle = QStringLiteral("Referral");
    file->file = QByteArray("Hi");
    file->fileName = QStringLiteral("referral.txt");
    file->notes = QStringLiteral("From Dr. Khoury");
    file->lastUpdateDate = at(T2);
    return file;
}

std::shared_ptr<Preset> fullPreset()
{
    auto preset = std::make_shared<Preset>();
    preset->presetId = 901;
    preset->presetType = QStringLiteral("City");
    preset->name = QStringLiteral("Beirut");
    preset->lastUpdateDate = at(T2);
    return preset;
}

std::shared_ptr<Template> fullTemplate()
{
    auto record = std::make_shared<Template>();
    record->templateId = 902;
    record->templateType = QStringLiteral("Treatment");
    // The tab has to leave the encoder as the two characters \t, since a raw control character is
    // not allowed in a JSON string.
    record->text = QStringLiteral("Rest\tand fluids");
    record->lastUpdateDate = at(T2);
    return record;
}

std::shared_ptr<Settings> fullSettings()
{
    // The record has both kinds of flags: automaticBackup can be none, while the two
    // synchronization flags are plain and read false when unset. All three are set to true here,
    // so the text differs from the empty form.
    auto settings = std::make_shared<Settings>();
    settings->settingsId = 903;
    settings->language = QStringLiteral("Arabic");
    settings->automaticBackup = true;
    settings->durationBetweenBackupsInDays = 7;
    settings->maximumNumberOfBackups = 10;
    settings->lastBackupDate = at(T1);
    // One backslash in the value, written as two in this literal. The encoder has to double it
    // again in the JSON text.
    settings->backupLocation = QStringLiteral("C:\\Backups");
    settings->synchronizationEnabled = true;
    settings->synchronizationWasEnabledBefore = true;
    settings->synchronizationServiceProvider = QStringLiteral("none");
    settings->synchronizationPassword = QStringLiteral("s3cret");
    settings->lastUpdateDate = at(T2);
    settings->mainComputerAddress = QStringLiteral("192.168.1.20");
    return settings;
}

std::shared_ptr<ApplicationInformation> fullApplicationInformation()
{
    // Version name and version code are text and number, so the expected text has quotes around
    // the first and none around the second.
    auto information = std::make_shared<ApplicationInformation>();
    information->applicationInformationId = 904;
    information->versionName = QStringLiteral("1.08");
    information->versionCode = 18;
    information->lastUpdateDate = at(T2);
    return information;
}

std::shared_ptr<SystemGroup> fullGroup()
{
    // Also used as the group inside fullUser(); its id is repeated there as systemGroupId.
    auto group = std::make_shared<SystemGroup>();
    group->systemGroupId = 2;
    group->groupName = QStringLiteral("Doctor");
    group->privileges = 6;
    group->lastUpdateDate = at(T2);
    return group;
}

std::shared_ptr<SystemUser> fullUser()
{
    auto user = std::make_shared<SystemUser>();
    user->systemUserId = 905;
    user->name = QStringLiteral("Dr. Sami");
    user->email = QStringLiteral("sami@example.com");
    user->username = QStringLiteral("sami");
    user->password = QStringLiteral("salt+hash");
    user->systemGroupId = 2;
    user->lastUpdateDate = at(T2);
    // A single nested record beside two lists of records, so both ways of nesting are written for
    // this type.
    user->systemGroup = fullGroup();
    user->templates = QList<std::shared_ptr<Template>>{withId<Template>(906)};
    user->templatesToDelete = QList<std::shared_ptr<Template>>{withId<Template>(907)};
    return user;
}

template <typename S>
std::shared_ptr<S> withCommonCriteria()
{
    // Fills the five members shared by the search types. They have to agree with COMMON_SET, so a
    // change here needs the same change there.
    auto search = std::make_shared<S>();
    search->fromLastUpdateDate = at(T1);
    // The smallest 64-bit value, whose positive counterpart does not fit the type; an encoder that
    // negates it before writing digits would go wrong.
    search->fromId = std::numeric_limits<qint64>::min();
    search->limit = 50;
    search->orderById = true;
    search->idsNotIn = QList<qint64>{1, BIG, -1};
    return search;
}

std::shared_ptr<PatientSearch> fullPatientSearch()
{
    auto search = withCommonCriteria<PatientSearch>();
    search->patientId = 1;
    search->identificationCard = QStringLiteral("A1");
    search->identificationCardContains = QStringLiteral("A");
    search->name = QStringLiteral("Layla");
    search->nameContains = QStringLiteral("lay");
    search->identificationCardOrTelephoneOrMobileContains = QStringLiteral("12");
    search->mobile = QStringLiteral("+961");
    search->telephoneOrMobile = QStringLiteral("01");
    search->telephoneOrMobileContains = QStringLiteral("0");
    search->city = QStringLiteral("Beirut");
    search->orderByCreationDateDescending = true;
    search->orderByNameAscending = true;
    // A search may contain a search of its own type. The inner one is empty, which ends the
    // nesting and is expected as EMPTY_PATIENT_SEARCH.
    search->patientSearch = std::make_shared<PatientSearch>();
    // These three carry criteria of their own, which shows that values are kept inside a nested
    // search and not just its presence.
    search->medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
    search->medicalProblemSearch->patientId = 1;
    search->medicalProblemSearch->nameContains = QStringLiteral("hyp");
    search->medicationSearch = std::make_shared<MedicationSearch>();
    search->medicationSearch->patientId = 1;
    search->allergySearch = std::make_shared<AllergySearch>();
    search->allergySearch->patientId = 1;
    return search;
}

std::shared_ptr<PatientVisitSearch> fullPatientVisitSearch()
{
    auto search = withCommonCriteria<PatientVisitSearch>();
    search->patientVisitId = 101;
    search->patientId = 1;
    search->systemUserId = 905;
    // A list of ids separate from idsNotIn, so that the member written is the one that was set.
    search->systemUserIdsIn = QList<qint64>{905, 906};
    search->visitCreationDateGreaterOrEqual = at(T1);
    search->fromVisitDate = at(1);
    search->toVisitDate = at(T2);
    // The nested searches are present but without criteria. Each is expected as an object full of
    // nulls, as opposed to the null written for an absent one.
    search->complaintSearch = std::make_shared<ComplaintSearch>();
    search->diagnosisSearch = std::make_shared<DiagnosisSearch>();
    search->investigationSearch = std::make_shared<InvestigationSearch>();
    search->treatmentSearch = std::make_shared<TreatmentSearch>();
    search->prescriptionSearch = std::make_shared<PrescriptionSearch>();
    search->patientSearch = std::make_shared<PatientSearch>();
    return search;
}

std::shared_ptr<InvestigationSearch> fullInvestigationSearch()
{
    auto search = withCommonCriteria<InvestigationSearch>();
    search->investigationId = 301;
    search->patientId = 1;
    search->patientVisitId = 3;
    search->investigationType = QStringLiteral("Radiology");
    search->fromCreationDate = at(T1);
    search->toCreationDate = at(T2);
    search->investigationFileSearch = std::make_shared<InvestigationFileSearch>();
    search->investigationFileSearch->investigationId = 301;
    // Visit and investigation searches can contain each other. This one is empty, so its own
    // investigationSearch is expected as null and the text ends there.
    search->patientVisitSearch = std::make_shared<PatientVisitSearch>();
    return search;
}

std::shared_ptr<PatientsReport> fullPatientsReport()
{
    auto report = std::make_shared<PatientsReport>();
    report->language = QStringLiteral("English");
    // Each report parameter is an object with a value in it, and it is expected in the text as an
    // object too, not as a bare number.
    report->city_preset_id.value = 5;
    report->city_dynamic_criterion.value = QStringLiteral("c");
    report->medical_problem_preset_id.value = 6;
    report->medical_problem_preset_id_dynamic_criterion.value = QStringLiteral("m");
    return report;
}

std::shared_ptr<CrashReport> fullCrashReport()
{
    // Sets all nine members the expected text has. crashReportWithoutMessage() removes one and
    // counts on eight remaining.
    auto report = std::make_shared<CrashReport>();
    report->appName = QStringLiteral("Cliniveron Desktop");
    report->appCode = 9;
    report->errorMessage = QStringLiteral("boom");
    report->exceptionClassName = QStringLiteral("std::runtime_error");
    // The line breaks have to come out as \n inside the string; the encoded text itself stays on
    // one line.
    report->stackTrace = QStringLiteral("std::runtime_error\nMain.main(Main.cpp:12)\n");
    report->versionName = QStringLiteral("1.08");
    report->operatingSystem = QStringLiteral("Linux x86_64 6.1");
    report->stackTraceLineNumbers = QStringLiteral("[12]");
    report->versionCode = 18;
    return report;
}

std::shared_ptr<Payload> fullPayload()
{
    auto payload = std::make_shared<Payload>();
    payload->language = QStringLiteral("English");
    payload->username = QStringLiteral("sami");
    payload->password = QStringLiteral("typed");
    payload->newPassword = QStringLiteral("new");
    payload->patient = withId<Patient>(1);
    payload->preset = fullPreset();
    // The member is called template_ because template is a C++ keyword; in the text it is expected
    // as "template".
    payload->template_ = withId<Template>(906);
    // From here on most slots get an empty object. A slot that is set is written even if its
    // record has no values, so the payload shows the empty form of each type.
    payload->patientVisit = std::make_shared<PatientVisit>();
    payload->applicationSettings = std::make_shared<Settings>();
    payload->systemUser = std::make_shared<SystemUser>();
    payload->patientSearch = std::make_shared<PatientSearch>();
    payload->patientVisitSearch = std::make_shared<PatientVisitSearch>();
    payload->investigationSearch = std::make_shared<InvestigationSearch>();
    payload->diagnosisSearch = std::make_shared<DiagnosisSearch>();
    payload->presetSearch = std::make_shared<PresetSearch>();
    payload->templateSearch = std::make_shared<TemplateSearch>();
    payload->medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
    payload->applicationInformationSearch = std::make_shared<ApplicationInformationSearch>();
    payload->applicationSettingsSearch = std::make_shared<ApplicationSettingsSearch>();
    payload->medicationSearch = std::make_shared<MedicationSearch>();
    payload->allergySearch = std::make_shared<AllergySearch>();
    payload->complaintSearch = std::make_shared<ComplaintSearch>();
    payload->investigationFileSearch = std::make_shared<InvestigationFileSearch>();
    payload->treatmentSearch = std::make_shared<TreatmentSearch>();
    payload->prescriptionSearch = std::make_shared<PrescriptionSearch>();
    payload->patientFileSearch = std::make_shared<PatientFileSearch>();
    payload->patientsReport = fullPatientsReport();
    return payload;
}

// ---- the expected forms, written out ---------------------------------------

const char* const PATIENT_ONLY_ID = R"({
    "patientId": 1, "name": null, "telephone": null, "mobile": null, "gender": null,
    "identificationCard": null, "email": null, "cityPresetId": null, "address": null, "birthDate": null,
    "maritalStatus": null, "notes": null, "creationDate": null, "lastUpdateDate": null,
    "medicalProblems": null, "medications": null, "allergies": null,
    "medicalProblemsToRemove": null, "medicationsToRemove": null, "allergiesToRemove": null,
    "cityPresetDisplayName": null})";

// The empty form of a visit: lists that are none are written as null, not as an empty array.
const char* const EMPTY_VISIT = R"({
    "patientVisitId": null, "patientId": null, "visitDate": null, "notes": null, "visitCreationDate": null,
    "temperature": null, "temperatureUnit": null, "systolicBloodPressure": null, "diastolicBloodPressure": null,
    "pulseRate": null, "pulseRateType": null, "respiratoryRate": null, "painLevel": null,
    "oxygenSaturation": null, "bloodGlucoseLevel": null, "bloodGlucoseLevelUnit": null, "height": null,
    "heightUnit": null, "weight": null, "weightUnit": null, "lastUpdateDate": null,
    "complaints": null, "investigations": null, "diagnoses": null, "treatments": null, "prescriptions": null,
    "patient": null, "complaintsToDelete": null, "investigationsToDelete": null, "diagnosesToDelete": null,
    "treatmentsToDelete": null, "prescriptionsToDelete": null})";

// The two synchronization flags cannot be none, so they are false here while automaticBackup is
// null.
const char* const EMPTY_SETTINGS = R"({
    "settingsId": null, "language": null, "automaticBackup": null, "durationBetweenBackupsInDays": null,
    "maximumNumberOfBackups": null, "lastBackupDate": null, "backupLocation": null,
    "synchronizationEnabled": false, "synchronizationWasEnabledBefore": false,
    "synchronizationServiceProvider": null, "synchronizationPassword": null, "lastUpdateDate": null,
    "mainComputerAddress": null})";

// The nested group and the two template lists are null as well, since no object stands behind
// them.
const char* const EMPTY_USER = R"({
    "systemUserId": null, "name": null, "email": null, "username": null, "password": null,
    "systemGroupId": null, "lastUpdateDate": null, "systemGroup": null, "templates": null,
    "templatesToDelete": null})";

// A plain literal without braces and without a comma at the end, so that it can be joined to a raw
// literal on either side. A raw literal that follows it therefore starts with a comma if the type
// has members of its own.
#define COMMON_NONE "\"fromLastUpdateDate\": null, \"fromId\": null, \"limit\": null, \"orderById\": false, \"idsNotIn\": null"
// The text form of withCommonCriteria(). The three ids keep their order and the large one keeps
// its last digit.
#define COMMON_SET                                                                                             \
    "\"fromLastUpdateDate\": 1700000000123, \"fromId\": -9223372036854775808, \"limit\": 50, \"orderById\": true, " \
    "\"idsNotIn\": [1, 9007199254740993, -1]"

// The shared members come first, then those of the type itself; the two sort flags are plain and
// show as false.
const char* const EMPTY_PATIENT_SEARCH = "{" COMMON_NONE R"(,
    "patientId": null, "identificationCard": null, "identificationCardContains": null, "name": null,
    "nameContains": null, "identificationCardOrTelephoneOrMobileContains": null, "mobile": null,
    "telephoneOrMobile": null, "telephoneOrMobileContains": null, "city": null,
    "orderByCreationDateDescending": false, "orderByNameAscending": false, "patientSearch": null,
    "medicalProblemSearch": null, "medicationSearch": null, "allergySearch": null})";

// No nested search is built on its own account: both slots are null until somebody sets them.
const char* const EMPTY_INVESTIGATION_SEARCH = "{" COMMON_NONE R"(,
    "investigationId": null, "patientId": null, "patientVisitId": null, "investigationType": null,
    "fromCreationDate": null, "toCreationDate": null, "investigationFileSearch": null,
    "patientVisitSearch": null})";

// The six nested searches at the end are null for the same reason, which keeps an empty search
// finite although the types refer to each other.
const char* const EMPTY_PATIENT_VISIT_SEARCH = "{" COMMON_NONE R"(,
    "patientVisitId": null, "patientId": null, "systemUserId": null, "systemUserIdsIn": null,
    "visitCreationDateGreaterOrEqual": null, "fromVisitDate": null, "toVisitDate": null,
    "complaintSearch": null, "diagnosisSearch": null, "investigationSearch": null, "treatmentSearch": null,
    "prescriptionSearch": null, "patientSearch": null})";

// Member names with underscores are the names of the report's parameters and must not be changed
// to the style of the other records.
const char* const PATIENTS_REPORT = R"({
    "language": "English",
    "city_preset_id": {"value": 5},
    "city_dynamic_criterion": {"value": "c"},
    "medical_problem_preset_id": {"value": 6},
    "medical_problem_preset_id_dynamic_criterion": {"value": "m"}})";

QByteArray expectedPatient()
{
    // The children have nothing but an id, yet each of their members is written out as null. The
    // order of the members is part of what is compared, because the encoded text is checked byte
    // for byte.
    return json(R"({
        "patientId": 9007199254740993,
        "name": "Layla Haddad",
        "telephone": "+961 1 234567",
        "mobile": "+961 3 765432",
        "gender": "Female",
        "identificationCard": "A-12/34",
        "email": "layla@example.com",
        "cityPresetId": -5,
        "address": "Rue \"Verdun\" 12\nBeirut",
        "birthDate": 631152000000,
        "maritalStatus": "Married",
        "notes": "Penicillin – see profile",
        "creationDate": 1700000000123,
        "lastUpdateDate": 1700000000456,
        "medicalProblems": [{"medicalProblemId": 11, "patientId": null, "medicalProblemPresetId": null,
            "startDate": null, "endDate": null, "notes": null, "lastUpdateDate": null,
            "medicalProblemPresetName": null}],
        "medications": [{"medicationId": 12, "patientId": null, "medicationPresetId": null,
            "startDate": null, "endDate": null, "notes": null, "lastUpdateDate": null,
            "medicationPresetName": null}],
        "allergies": [{"allergyId": 13, "patientId": null, "allergyType": null, "allergyPresetId": null,
            "startDate": null, "endDate": null, "notes": null, "lastUpdateDate": null,
            "allergyPresetName": null}],
        "medicalProblemsToRemove": [{"medicalProblemId": 21, "patientId": null, "medicalProblemPresetId": null,
            "startDate": null, "endDate": null, "notes": null, "lastUpdateDate": null,
            "medicalProblemPresetName": null}],
        "medicationsToRemove": [{"medicationId": 22, "patientId": null, "medicationPresetId": null,
            "startDate": null, "endDate": null, "notes": null, "lastUpdateDate": null,
            "medicationPresetName": null}],
        "allergiesToRemove": [{"allergyId": 23, "patientId": null, "allergyType": null, "allergyPresetId": null,
            "startDate": null, "endDate": null, "notes": null, "lastUpdateDate": null,
            "allergyPresetName": null}],
        "cityPresetDisplayName": "Beirut"})");
}

QByteArray expectedVisit()
{
    // The investigations show nothing but their id while complaints, diagnoses and the others list
    // their nulls. Leaving out none depends on the type of each record, not on the visit around
    // it.
    return json(R"({
        "patientVisitId": 101,
        "patientId": 9007199254740993,
        "visitDate": 1,
        "notes": "Follow-up",
        "visitCreationDate": 1700000000123,
        "temperature": 37,
        "temperatureUnit": "Celsius",
        "systolicBloodPressure": 120,
        "diastolicBloodPressure": 80,
        "pulseRate": 72,
        "pulseRateType": "Regular",
        "respiratoryRate": 16,
        "painLevel": 3,
        "oxygenSaturation": 98,
        "bloodGlucoseLevel": 5.6,
        "bloodGlucoseLevelUnit": "mmol/L",
        "height": 172.5,
        "heightUnit": "Centimeter",
        "weight": 70,
        "weightUnit": "Kilogram",
        "lastUpdateDate": 1700000000456,
        "complaints": [
            {"complaintId": 201, "patientId": null, "complaintPresetId": null, "patientVisitId": null,
             "notes": null, "lastUpdateDate": null, "complaintPresetName": null},
            {"complaintId": 202, "patientId": null, "complaintPresetId": null, "patientVisitId": null,
             "notes": null, "lastUpdateDate": null, "complaintPresetName": null}],
        "investigations": [{"investigationId": 301}],
        "diagnoses": [{"diagnosisId": 401, "patientId": null, "patientVisitId": null, "diagnosisPresetId": null,
            "notes": null, "lastUpdateDate": null, "diagnosisPresetName": null}],
        "treatments": [{"treatmentId": 501, "patientVisitId": null, "patientId": null,
            "treatmentDescription": null, "lastUpdateDate": null}],
        "prescriptions": [{"prescriptionId": 601, "patientId": null, "patientVisitId": null,
            "medicineConcentration": null, "medicineConcentrationUnit": null, "medicinePresetId": null,
            "medicineForm": null, "instruction": null, "dispense": null, "refills": null, "notes": null,
            "lastUpdateDate": null, "medicinePresetName": null}],
        "patient": {"patientId": 9007199254740993, "name": "Layla Haddad", "telephone": null, "mobile": null,
            "gender": null, "identificationCard": null, "email": null, "cityPresetId": null, "address": null,
            "birthDate": null, "maritalStatus": null, "notes": null, "creationDate": null,
            "lastUpdateDate": null, "medicalProblems": null, "medications": null, "allergies": null,
            "medicalProblemsToRemove": null, "medicationsToRemove": null, "allergiesToRemove": null,
            "cityPresetDisplayName": null},
        "complaintsToDelete": [{"complaintId": 203, "patientId": null, "complaintPresetId": null,
            "patientVisitId": null, "notes": null, "lastUpdateDate": null, "complaintPresetName": null}],
        "investigationsToDelete": [{"investigationId": 302}],
        "diagnosesToDelete": [{"diagnosisId": 402, "patientId": null, "patientVisitId": null,
            "diagnosisPresetId": null, "notes": null, "lastUpdateDate": null, "diagnosisPresetName": null}],
        "treatmentsToDelete": [{"treatmentId": 502, "patientVisitId": null, "patientId": null,
            "treatmentDescription": null, "lastUpdateDate": null}],
        "prescriptionsToDelete": [{"prescriptionId": 602, "patientId": null, "patientVisitId": null,
            "medicineConcentration": null, "medicineConcentrationUnit": null, "medicinePresetId": null,
            "medicineForm": null, "instruction": null, "dispense": null, "refills": null, "notes": null,
            "lastUpdateDate": null, "medicinePresetName": null}]})");
}

QByteArray expectedPayload()
{
    // Built in pieces so that the empty forms can be reused; each piece ends outside a string, as
    // json() needs. Where COMMON_NONE is used, the raw literal is closed, the plain one follows,
    // and a new raw one is opened, all joined by the compiler into a single text.
    return json(R"({
        "language": "English",
        "username": "sami",
        "password": "typed",
        "newPassword": "new",
        "patient": )") + json(PATIENT_ONLY_ID) + json(R"(,
        "preset": {"presetId": 901, "presetType": "City", "name": "Beirut", "lastUpdateDate": 1700000000456},
        "template": {"templateId": 906, "templateType": null, "text": null, "lastUpdateDate": null},
        "patientVisit": )") + json(EMPTY_VISIT) + json(R"(,
        "applicationSettings": )") + json(EMPTY_SETTINGS) + json(R"(,
        "systemUser": )") + json(EMPTY_USER) + json(R"(,
        "patientSearch": )") + json(EMPTY_PATIENT_SEARCH) + json(R"(,
        "patientVisitSearch": )") + json(EMPTY_PATIENT_VISIT_SEARCH) + json(R"(,
        "investigationSearch": )") + json(EMPTY_INVESTIGATION_SEARCH) + json(R"(,
        "diagnosisSearch": {)" COMMON_NONE R"(, "diagnosisType": null, "nameContains": null},
        "presetSearch": {)" COMMON_NONE R"(, "presetId": null, "presetType": null, "name": null,
            "nameContains": null},
        "templateSearch": {)" COMMON_NONE R"(, "systemUserId": null, "templateType": null},
        "medicalProblemSearch": {)" COMMON_NONE R"(, "patientId": null, "nameContains": null},
        "applicationInformationSearch": {)" COMMON_NONE R"(},
        "applicationSettingsSearch": {)" COMMON_NONE R"(},
        "medicationSearch": {)" COMMON_NONE R"(, "patientId": null},
        "allergySearch": {)" COMMON_NONE R"(, "patientId": null},
        "complaintSearch": {)" COMMON_NONE R"(, "complaintId": null},
        "investigationFileSearch": {)" COMMON_NONE R"(, "investigationId": null},
        "treatmentSearch": {)" COMMON_NONE R"(, "treatmentId": null},
        "prescriptionSearch": {)" COMMON_NONE R"(, "prescriptionId": null},
        "patientFileSearch": {)" COMMON_NONE R"(},
        "patientsReport": )") + json(PATIENTS_REPORT) + "}";
}

const RecordDescriptor* descriptorNamed(const QString& name)
{
    // Lets the rows of malformedInputIsRefused_data() name their type as text. A row with a type
    // missing from this list gets a null pointer and fails there, so a new type has to be added
    // here first.
    const QList<const RecordDescriptor*> known{
        &Patient::staticDescriptor(),      &PatientVisit::staticDescriptor(),  &InvestigationFile::staticDescriptor(),
        &Settings::staticDescriptor(),     &PatientSearch::staticDescriptor(), &Payload::staticDescriptor(),
        &Investigation::staticDescriptor(), &Prescription::staticDescriptor(),
    };
    for (const RecordDescriptor* descriptor : known) {
        if (descriptor->typeName == name)
            return descriptor;
    }
    return nullptr;
}

// The scalar fields of both objects hold the same values.
void compareScalars(const Reflectable& expected, const Reflectable& actual)
{
    // There must be one descriptor object per type, so the addresses are compared. A failed check
    // in this helper returns from the helper alone: the failure is recorded, but goldenForm()
    // carries on with its next line.
    QCOMPARE(&actual.descriptor(), &expected.descriptor());
    for (const FieldDescriptor& field : expected.descriptor().fields) {
        // Nested records are passed over here. goldenForm() covers them by encoding the decoded
        // object again and comparing the whole text.
        if (field.kind == FieldKind::Record || field.kind == FieldKind::RecordList)
            continue;
        QVERIFY2(field.get(actual) == field.get(expected), qPrintable(field.name));
    }
}

} // namespace

void TestJson::goldenForm_data()
{
    // The column holds the base pointer, so each row converts its record to that type first; QTest
    // checks a row's value against the type of its column.
    QTest::addColumn<ReflectablePointer>("record");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Patient") << ReflectablePointer(fullPatient()) << expectedPatient();
    QTest::newRow("PatientVisit") << ReflectablePointer(fullVisit()) << expectedVisit();
    QTest::newRow("Complaint") << ReflectablePointer(fullComplaint()) << json(R"({
        "complaintId": 201, "patientId": 1, "complaintPresetId": 2, "patientVisitId": 3,
        "notes": "Since Monday", "lastUpdateDate": 1700000000456, "complaintPresetName": "Headache"})");
    QTest::newRow("Diagnosis") << ReflectablePointer(fullDiagnosis()) << json(R"({
        "diagnosisId": 401, "patientId": 1, "patientVisitId": 3, "diagnosisPresetId": 4, "notes": "Mild",
        "lastUpdateDate": 1700000000456, "diagnosisPresetName": "Migraine"})");
    QTest::newRow("Treatment") << ReflectablePointer(fullTreatment()) << json(R"({
        "treatmentId": 501, "patientVisitId": 3, "patientId": 1, "treatmentDescription": "Rest and fluids",
        "lastUpdateDate": 1700000000456})");
    // Holds the cases that are easily lost: a float with a fraction, and refills as a zero that is
    // not none.
    QTest::newRow("Prescription") << ReflectablePointer(fullPrescription()) << json(R"({
        "prescriptionId": 601, "patientId": 1, "patientVisitId": 3, "medicineConcentration": 2.5,
        "medicineConcentrationUnit": "Milligram", "medicinePresetId": 5, "medicineForm": "Tablet",
        "instruction": "Twice a day", "dispense": 20, "refills": 0, "notes": "After meals",
        "lastUpdateDate": 1700000000456, "medicinePresetName": "Paracetamol"})");
    // Set members and a nested file together. The file belongs to a type that writes nulls, but it
    // has none to show here.
    QTest::newRow("Investigation") << ReflectablePointer(fullInvestigation()) << json(R"({
        "investigationId": 301, "patientId": 1, "patientVisitId": 3, "investigationType": "Laboratory",
        "name": "Blood count", "notes": "Fasting", "creationDate": 1700000000123,
        "lastUpdateDate": 1700000000456,
        "investigationFiles": [{"investigationFileId": 701, "investigationId": 301, "file": "AAH+/w==",
            "fileName": "cbc.pdf", "lastUpdateDate": 1700000000456}]})");
    QTest::newRow("InvestigationFile") << ReflectablePointer(fullInvestigationFile()) << json(R"({
        "investigationFileId": 701, "investigationId": 301, "file": "AAH+/w==", "fileName": "cbc.pdf",
        "lastUpdateDate": 1700000000456})");
    QTest::newRow("MedicalProblem") << ReflectablePointer(fullMedicalProblem()) << json(R"({
        "medicalProblemId": 11, "patientId": 1, "medicalProblemPresetId": 6, "startDate": 1609459200000,
        "endDate": 1640995200000, "notes": "Controlled", "lastUpdateDate": 1700000000456,
        "medicalProblemPresetName": "Hypertension"})");
    QTest::newRow("Medication") << ReflectablePointer(fullMedication()) << json(R"({
        "medicationId": 12, "patientId": 1, "medicationPresetId": 7, "startDate": 1609459200000,
        "endDate": 1640995200000, "notes": "Daily", "lastUpdateDate": 1700000000456,
        "medicationPresetName": "Amlodipine"})");
    QTest::newRow("Allergy") << ReflectablePointer(fullAllergy()) << json(R"({
        "allergyId": 13, "patientId": 1, "allergyType": "Drug", "allergyPresetId": 8,
        "startDate": 1609459200000, "endDate": 1640995200000, "notes": "Rash",
        "lastUpdateDate": 1700000000456, "allergyPresetName": "Penicillin"})");
    // The last four members repeat earlier ones under their alias names. Both copies are written,
    // so a reader that knows either set of names finds the values.
    QTest::newRow("PatientFile") << ReflectablePointer(fullPatientFile()) << json(R"({
        "patientFileId": 801, "patientId": 1, "fileTitle": "Referral", "file": "SGk=",
        "fileName": "referral.txt", "notes": "From Dr. Khoury", "lastUpdateDate": 1700000000456,
        "patientFile": "SGk=", "patientFileName": "referral.txt", "patientFileNote": "From Dr. Khoury",
        "patientFileTitle": "Referral"})");
    QTest::newRow("Preset") << ReflectablePointer(fullPreset()) << json(R"({
        "presetId": 901, "presetType": "City", "name": "Beirut", "lastUpdateDate": 1700000000456})");
    QTest::newRow("Template") << ReflectablePointer(fullTemplate()) << json(R"({
        "templateId": 902, "templateType": "Treatment", "text": "Rest\tand fluids",
        "lastUpdateDate": 1700000000456})");
    // In this raw literal the path has two backslashes, which is the JSON form of the single one
    // in the record.
    QTest::newRow("Settings") << ReflectablePointer(fullSettings()) << json(R"({
        "settingsId": 903, "language": "Arabic", "automaticBackup": true, "durationBetweenBackupsInDays": 7,
        "maximumNumberOfBackups": 10, "lastBackupDate": 1700000000123, "backupLocation": "C:\\Backups",
        "synchronizationEnabled": true, "synchronizationWasEnabledBefore": true,
        "synchronizationServiceProvider": "none", "synchronizationPassword": "s3cret",
        "lastUpdateDate": 1700000000456, "mainComputerAddress": "192.168.1.20"})");
    QTest::newRow("ApplicationInformation") << ReflectablePointer(fullApplicationInformation()) << json(R"({
        "applicationInformationId": 904, "versionName": "1.08", "versionCode": 18,
        "lastUpdateDate": 1700000000456})");
    QTest::newRow("SystemUser") << ReflectablePointer(fullUser()) << json(R"({
        "systemUserId": 905, "name": "Dr. Sami", "email": "sami@example.com", "username": "sami",
        "password": "salt+hash", "systemGroupId": 2, "lastUpdateDate": 1700000000456,
        "systemGroup": {"systemGroupId": 2, "groupName": "Doctor", "privileges": 6,
            "lastUpdateDate": 1700000000456},
        "templates": [{"templateId": 906, "templateType": null, "text": null, "lastUpdateDate": null}],
        "templatesToDelete": [{"templateId": 907, "templateType": null, "text": null,
            "lastUpdateDate": null}]})");
    QTest::newRow("SystemGroup") << ReflectablePointer(fullGroup()) << json(R"({
        "systemGroupId": 2, "groupName": "Doctor", "privileges": 6, "lastUpdateDate": 1700000000456})");

    // An opening brace, the shared members, then a raw literal that begins with a comma. The
    // nested searches show both cases: an empty one, and three with criteria of their own.
    QTest::newRow("PatientSearch") << ReflectablePointer(fullPatientSearch()) << json("{" COMMON_SET R"(,
        "patientId": 1, "identificationCard": "A1", "identificationCardContains": "A", "name": "Layla",
        "nameContains": "lay", "identificationCardOrTelephoneOrMobileContains": "12", "mobile": "+961",
        "telephoneOrMobile": "01", "telephoneOrMobileContains": "0", "city": "Beirut",
        "orderByCreationDateDescending": true, "orderByNameAscending": true,
        "patientSearch": )") + json(EMPTY_PATIENT_SEARCH) + json(R"(,
        "medicalProblemSearch": {)" COMMON_NONE R"(, "patientId": 1, "nameContains": "hyp"},
        "medicationSearch": {)" COMMON_NONE R"(, "patientId": 1},
        "allergySearch": {)" COMMON_NONE R"(, "patientId": 1}})");
    QTest::newRow("PatientVisitSearch") << ReflectablePointer(fullPatientVisitSearch()) << json("{" COMMON_SET R"(,
        "patientVisitId": 101, "patientId": 1, "systemUserId": 905, "systemUserIdsIn": [905, 906],
        "visitCreationDateGreaterOrEqual": 1700000000123, "fromVisitDate": 1, "toVisitDate": 1700000000456,
        "complaintSearch": {)" COMMON_NONE R"(, "complaintId": null},
        "diagnosisSearch": {)" COMMON_NONE R"(, "diagnosisType": null, "nameContains": null},
        "investigationSearch": )") + json(EMPTY_INVESTIGATION_SEARCH) + json(R"(,
        "treatmentSearch": {)" COMMON_NONE R"(, "treatmentId": null},
        "prescriptionSearch": {)" COMMON_NONE R"(, "prescriptionId": null},
        "patientSearch": )") + json(EMPTY_PATIENT_SEARCH) + "}";
    // The visit search inside is the empty form, which closes the circle between the two types.
    QTest::newRow("InvestigationSearch") << ReflectablePointer(fullInvestigationSearch()) << json("{" COMMON_SET R"(,
        "investigationId": 301, "patientId": 1, "patientVisitId": 3, "investigationType": "Radiology",
        "fromCreationDate": 1700000000123, "toCreationDate": 1700000000456,
        "investigationFileSearch": {)" COMMON_NONE R"(, "investigationId": 301},
        "patientVisitSearch": )") + json(EMPTY_PATIENT_VISIT_SEARCH) + "}";

    // The smaller searches are built here and not in a function of their own, since each is needed
    // for a single row.
    auto presetSearch = withCommonCriteria<PresetSearch>();
    presetSearch->presetId = 901;
    presetSearch->presetType = QStringLiteral("City");
    // The percent sign goes through as it is: the codec treats it as ordinary text.
    presetSearch->name = QStringLiteral("Bei%");
    presetSearch->nameContains = QStringLiteral("rut");
    QTest::newRow("PresetSearch") << ReflectablePointer(presetSearch) << json("{" COMMON_SET R"(,
        "presetId": 901, "presetType": "City", "name": "Bei%", "nameContains": "rut"})");
    auto templateSearch = withCommonCriteria<TemplateSearch>();
    templateSearch->systemUserId = 905;
    templateSearch->templateType = QStringLiteral("Treatment");
    QTest::newRow("TemplateSearch") << ReflectablePointer(templateSearch) << json("{" COMMON_SET R"(,
        "systemUserId": 905, "templateType": "Treatment"})");
    auto diagnosisSearch = withCommonCriteria<DiagnosisSearch>();
    diagnosisSearch->diagnosisType = QStringLiteral("Chronic");
    diagnosisSearch->nameContains = QStringLiteral("mig");
    QTest::newRow("DiagnosisSearch") << ReflectablePointer(diagnosisSearch) << json("{" COMMON_SET R"(,
        "diagnosisType": "Chronic", "nameContains": "mig"})");
    auto medicalProblemSearch = withCommonCriteria<MedicalProblemSearch>();
    medicalProblemSearch->patientId = 1;
    medicalProblemSearch->nameContains = QStringLiteral("hyp");
    QTest::newRow("MedicalProblemSearch") << ReflectablePointer(medicalProblemSearch) << json("{" COMMON_SET R"(,
        "patientId": 1, "nameContains": "hyp"})");
    auto medicationSearch = withCommonCriteria<MedicationSearch>();
    medicationSearch->patientId = 1;
    QTest::newRow("MedicationSearch") << ReflectablePointer(medicationSearch)
                                      << json("{" COMMON_SET R"(, "patientId": 1})");
    auto allergySearch = withCommonCriteria<AllergySearch>();
    allergySearch->patientId = 1;
    QTest::newRow("AllergySearch") << ReflectablePointer(allergySearch)
                                   << json("{" COMMON_SET R"(, "patientId": 1})");
    auto complaintSearch = withCommonCriteria<ComplaintSearch>();
    complaintSearch->complaintId = 201;
    QTest::newRow("ComplaintSearch") << ReflectablePointer(complaintSearch)
                                     << json("{" COMMON_SET R"(, "complaintId": 201})");
    auto treatmentSearch = withCommonCriteria<TreatmentSearch>();
    treatmentSearch->treatmentId = 501;
    QTest::newRow("TreatmentSearch") << ReflectablePointer(treatmentSearch)
                                     << json("{" COMMON_SET R"(, "treatmentId": 501})");
    auto prescriptionSearch = withCommonCriteria<PrescriptionSearch>();
    prescriptionSearch->prescriptionId = 601;
    QTest::newRow("PrescriptionSearch") << ReflectablePointer(prescriptionSearch)
                                        << json("{" COMMON_SET R"(, "prescriptionId": 601})");
    auto fileSearch = withCommonCriteria<InvestigationFileSearch>();
    fileSearch->investigationId = 301;
    QTest::newRow("InvestigationFileSearch") << ReflectablePointer(fileSearch)
                                             << json("{" COMMON_SET R"(, "investigationId": 301})");
    // Adds no members of its own, so the closing brace follows the shared ones directly, without a
    // comma.
    QTest::newRow("PatientFileSearch") << ReflectablePointer(withCommonCriteria<PatientFileSearch>())
                                       << json("{" COMMON_SET "}");
    QTest::newRow("ApplicationInformationSearch")
        << ReflectablePointer(withCommonCriteria<ApplicationInformationSearch>()) << json("{" COMMON_SET "}");
    QTest::newRow("ApplicationSettingsSearch")
        << ReflectablePointer(withCommonCriteria<ApplicationSettingsSearch>()) << json("{" COMMON_SET "}");

    // The same text is used again within the payload, so the report has one form whether it stands
    // alone or is nested.
    QTest::newRow("PatientsReport") << ReflectablePointer(fullPatientsReport()) << json(PATIENTS_REPORT);
    QTest::newRow("CrashReport") << ReflectablePointer(fullCrashReport()) << json(R"({
        "appName": "Cliniveron Desktop", "appCode": 9, "errorMessage": "boom",
        "exceptionClassName": "std::runtime_error",
        "stackTrace": "std::runtime_error\nMain.main(Main.cpp:12)\n", "versionName": "1.08",
        "operatingSystem": "Linux x86_64 6.1", "stackTraceLineNumbers": "[12]", "versionCode": 18})");
    QTest::newRow("Payload") << ReflectablePointer(fullPayload()) << expectedPayload();
}

// Written exactly as expected; read back into the same values; and the
// reading is not thrown off by another member order.
void TestJson::goldenForm()
{
    QFETCH(ReflectablePointer, record);
    QFETCH(QByteArray, expected);

    // The object is encoded through its base type, so the codec has to find the fields by the
    // record's own descriptor.
    const QByteArray encoded = JsonCodec::encode(*record);
    QCOMPARE(encoded, expected);

    const ReflectablePointer decoded = JsonCodec::decode(expected, record->descriptor());
    QVERIFY(decoded);
    // Both pointers have the base type; typeid on the objects behind them compares the actual
    // classes.
    QCOMPARE(typeid(*decoded).name(), typeid(*record).name());
    compareScalars(*record, *decoded);
    // Encoding the decoded object once more also covers the nested records that compareScalars()
    // leaves out.
    QCOMPARE(JsonCodec::encode(*decoded), expected);

    // QJsonDocument writes members in its own (sorted) order.
    const QByteArray reordered = QJsonDocument::fromJson(expected).toJson(QJsonDocument::Indented);
    // The large ids survive the detour because QJsonDocument keeps 64-bit integers exact. The
    // indented layout also puts blanks and line breaks between the tokens, which the decoder has
    // to pass over.
    QCOMPARE(JsonCodec::encode(*JsonCodec::decode(reordered, record->descriptor())), expected);
}

void TestJson::nestedRecordsKeepTheirTypes()
{
    const auto visit = JsonCodec::decode<PatientVisit>(expectedVisit());
    QVERIFY(visit);
    QCOMPARE(visit->complaints->size(), 2);
    QCOMPARE(visit->complaints->at(1)->complaintId, std::optional<qint64>(202));
    QCOMPARE(visit->complaintsToDelete->size(), 1);
    // The list is missing from the text, and it reads as none and not as an empty list.
    QCOMPARE(visit->investigations->at(0)->investigationFiles, std::nullopt);
    QVERIFY(visit->patient);
    QCOMPARE(visit->patient->name, std::optional<QString>(QStringLiteral("Layla Haddad")));
    QCOMPARE(visit->visitDate->toMSecsSinceEpoch(), qint64(1));
    QCOMPARE(visit->height, std::optional<float>(172.5f));
    QCOMPARE(visit->bloodGlucoseLevel, std::optional<float>(5.6f));

    const auto payload = JsonCodec::decode<Payload>(expectedPayload());
    QVERIFY(payload);
    QCOMPARE(payload->template_->templateId, std::optional<qint64>(906));
    QCOMPARE(payload->patientsReport->city_preset_id.value, std::optional<qint64>(5));
    // The text carries just the value of a parameter. Its name, like that of the report, belongs
    // to the type and is there without being read.
    QCOMPARE(payload->patientsReport->city_preset_id.name(), QStringLiteral("city_preset_id"));
    QCOMPARE(payload->patientsReport->name(), QStringLiteral("Patients"));
    QCOMPARE(payload->applicationSettings->synchronizationEnabled, false);
}

// ---- null policy ---------------------------------------------------------

void TestJson::payloadLeavesOutEmptySlots()
{
    Payload payload;
    payload.username = QStringLiteral("sami");
    payload.password = QStringLiteral("typed");
    // Two slots are set and two members are written; the others are absent, not null.
    QCOMPARE(JsonCodec::encode(payload), json(R"({"username": "sami", "password": "typed"})"));
    QCOMPARE(JsonCodec::encode(Payload()), QByteArray("{}"));
}

void TestJson::recordInsidePayloadWritesItsNulls()
{
    Payload payload;
    payload.patient = std::make_shared<Patient>();
    payload.patient->name = QStringLiteral("Layla");
    const QJsonObject object = QJsonDocument::fromJson(JsonCodec::encode(payload)).object();
    // The envelope leaves out what is not set, so patient is its one member.
    QCOMPARE(object.keys(), QStringList{QStringLiteral("patient")});
    const QJsonObject patient = object.value(QStringLiteral("patient")).toObject();
    QVERIFY(patient.contains(QStringLiteral("email")));
    QVERIFY(patient.value(QStringLiteral("email")).isNull());
    // As many members as the type has fields, so none was left out of the record even though the
    // payload around it leaves its own out.
    QCOMPARE(patient.size(), Patient::staticDescriptor().fields.size());
}

void TestJson::investigationLeavesOutNoneEvenInsideAVisit()
{
    Investigation investigation;
    investigation.name = QStringLiteral("X-ray");
    QCOMPARE(JsonCodec::encode(investigation), json(R"({"name": "X-ray"})"));

    PatientVisit visit;
    // One investigation without any value: it is written as {} and still keeps its place in the
    // list.
    visit.investigations = QList<std::shared_ptr<Investigation>>{std::make_shared<Investigation>()};
    const QJsonObject object = QJsonDocument::fromJson(JsonCodec::encode(visit)).object();
    // The visit writes its missing notes as null, while the investigation inside it writes
    // nothing. Each object follows the rule of its own type.
    QVERIFY(object.value(QStringLiteral("notes")).isNull());
    QCOMPARE(object.value(QStringLiteral("investigations")).toArray(), QJsonArray{QJsonObject()});

    QVERIFY(JsonCodec::leavesOutNone(Payload::staticDescriptor()));
    QVERIFY(JsonCodec::leavesOutNone(CrashReport::staticDescriptor()));
    QVERIFY(JsonCodec::leavesOutNone(Investigation::staticDescriptor()));
    // A file lies inside an investigation but writes its nulls all the same; the rule is not
    // passed on to children.
    QVERIFY(!JsonCodec::leavesOutNone(InvestigationFile::staticDescriptor()));
    QVERIFY(!JsonCodec::leavesOutNone(PatientSearch::staticDescriptor()));
}

void TestJson::crashReportWithoutMessage()
{
    // Works on a copy, so the message can be removed without touching the record the builder
    // returned.
    CrashReport report = *fullCrashReport();
    report.errorMessage.reset();
    const QJsonObject object = report.toJson();
    QVERIFY(!object.contains(QStringLiteral("errorMessage")));
    QCOMPARE(object.value(QStringLiteral("appCode")).toInteger(), qint64(9));
    // Nine members less the missing message.
    QCOMPARE(object.size(), 8);
    QCOMPARE(CrashReport().toJson(), QJsonObject());
}

void TestJson::nullAndMissingMembersReadAsNone()
{
    const auto settings = JsonCodec::decode<Settings>(
        R"({"settingsId": null, "language": "English", "synchronizationEnabled": null})");
    QCOMPARE(settings->settingsId, std::nullopt);
    QCOMPARE(settings->language, std::optional<QString>(QStringLiteral("English")));
    // The flag is a plain bool and cannot be none, so null leaves it false.
    QCOMPARE(settings->synchronizationEnabled, false);
    // Here the member is absent altogether, with the same result as null for a field that can be
    // none.
    QCOMPARE(settings->automaticBackup, std::nullopt);

    // A none slot may also come as null from a peer that writes them.
    const auto payload = JsonCodec::decode<Payload>(R"({"patient": null, "username": "sami"})");
    QVERIFY(!payload->patient);
    QCOMPARE(payload->username, std::optional<QString>(QStringLiteral("sami")));
}

// What a copy of the record may write: the members present, null ones
// included; none for a type whose absent members say none.
void TestJson::aReadRecordKnowsWhichMembersItsTextCarried()
{
    // Four members in the text but three in the result: the unknown one does not count, and the
    // null one does, as it was sent on purpose.
    const auto settings = JsonCodec::decode<Settings>(
        R"({"settingsId": 1, "language": "English", "backupLocation": null, "future": 1})");
    QCOMPARE(settings->receivedFields(),
             std::optional<QSet<QString>>({QStringLiteral("settingsId"), QStringLiteral("language"),
                                          QStringLiteral("backupLocation")}));
    const auto investigation = JsonCodec::decode<Investigation>(R"({"investigationId": 3})");
    // An investigation leaves out its empty members, so an absent member already means none and no
    // list is needed.
    QCOMPARE(investigation->receivedFields(), std::nullopt);
    // A record that was made in the program and not read from a text has no such list either.
    QCOMPARE(Settings().receivedFields(), std::nullopt);
}

void TestJson::unknownMembersAreIgnored()
{
    // The unknown object has an array and a further object in it. The name behind it is still
    // found, so the reader picked up again at the right place.
    const auto patient = JsonCodec::decode<Patient>(
        R"({"patientId": 7, "bloodType": "A+", "future": {"deep": [1, {"x": null}]}, "name": "Omar"})");
    QCOMPARE(patient->patientId, std::optional<qint64>(7));
    QCOMPARE(patient->name, std::optional<QString>(QStringLiteral("Omar")));
}

// The same four fields can arrive under the field names or under the aliases. Both ways are read
// into the fields, and a null alias does not wipe out a value that the field name has supplied.
void TestJson::patientFileAliases()
{
    // A peer that knows only the accessor names.
    const auto fromAliases = JsonCodec::decode<PatientFile>(
        R"({"patientFileId": 1, "patientFile": "SGk=", "patientFileName": "a.txt", "patientFileNote": "n",
            "patientFileTitle": "t"})");
    QCOMPARE(fromAliases->file, std::optional<QByteArray>(QByteArray("Hi")));
    QCOMPARE(fromAliases->fileName, std::optional<QString>(QStringLiteral("a.txt")));
    QCOMPARE(fromAliases->notes, std::optional<QString>(QStringLiteral("n")));
    QCOMPARE(fromAliases->fileTitle, std::optional<QString>(QStringLiteral("t")));

    // A body with the field names only, or with null aliases, keeps them.
    const auto fromFields = JsonCodec::decode<PatientFile>(
        R"({"file": "SGk=", "fileName": "a.txt", "patientFile": null, "patientFileName": null})");
    QCOMPARE(fromFields->file, std::optional<QByteArray>(QByteArray("Hi")));
    QCOMPARE(fromFields->fileName, std::optional<QString>(QStringLiteral("a.txt")));
}

// ---- numbers -------------------------------------------------------------

void TestJson::idsAreExact_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QByteArray>("text");
    // The first whole number that double cannot hold; the row with 2^53-1 lies just within the
    // exact range.
    QTest::newRow("2^53+1") << qint64(9007199254740993) << QByteArray("9007199254740993");
    QTest::newRow("2^53-1") << qint64(9007199254740991) << QByteArray("9007199254740991");
    QTest::newRow("-(2^53+1)") << qint64(-9007199254740993) << QByteArray("-9007199254740993");
    QTest::newRow("-1") << qint64(-1) << QByteArray("-1");
    QTest::newRow("0") << qint64(0) << QByteArray("0");
    // The ends of the 64-bit range. One step beyond either is refused, as
    // malformedInputIsRefused_data() shows.
    QTest::newRow("max") << std::numeric_limits<qint64>::max() << QByteArray("9223372036854775807");
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << QByteArray("-9223372036854775808");
}

void TestJson::idsAreExact()
{
    QFETCH(qint64, id);
    QFETCH(QByteArray, text);

    Patient patient;
    patient.patientId = id;
    // The comma after the number is part of the check: without it a longer number or a form such
    // as 5.0 would pass for 5.
    QVERIFY(JsonCodec::encode(patient).startsWith("{\"patientId\":" + text + ","));
    QCOMPARE(JsonCodec::decode<Patient>("{\"patientId\":" + text + "}")->patientId, std::optional<qint64>(id));

    PatientSearch search;
    // Lists of ids are a field kind of their own, so they are checked too. The id is put in twice,
    // which also shows that equal values are not merged.
    search.idsNotIn = QList<qint64>{id, id};
    const auto read = JsonCodec::decode<PatientSearch>(JsonCodec::encode(search));
    QCOMPARE(read->idsNotIn, std::optional<QList<qint64>>(QList<qint64>{id, id}));

    // Into a QJsonObject as well (the crash report's road).
    QCOMPARE(JsonCodec::toJsonObject(patient).value(QStringLiteral("patientId")).toInteger(), id);
}

void TestJson::floatingPointForms_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0.1") << 0.1f << QByteArray("0.1");
    QTest::newRow("36.6") << 36.6f << QByteArray("36.6");
    // A whole float keeps its .0, which sets it apart from an integer field in the text.
    QTest::newRow("whole") << 100.0f << QByteArray("100.0");
    QTest::newRow("zero") << 0.0f << QByteArray("0.0");
    QTest::newRow("negative") << -2.25f << QByteArray("-2.25");
    // Ten million and one ten-thousandth are written with an exponent, with a capital E and no
    // plus sign, while 100 is written out in full.
    QTest::newRow("large") << 1.0e7f << QByteArray("1.0E7");
    QTest::newRow("small") << 1.0e-4f << QByteArray("1.0E-4");
    // JSON has no numbers for these three, so they travel as strings. They are read back into a
    // float field, although an ordinary number in quotes is refused there.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << QByteArray("\"NaN\"");
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << QByteArray("\"Infinity\"");
    QTest::newRow("-infinity") << -std::numeric_limits<float>::infinity() << QByteArray("\"-Infinity\"");
}

void TestJson::floatingPointForms()
{
    QFETCH(float, value);
    QFETCH(QByteArray, text);
    PatientVisit visit;
    visit.height = value;
    const QByteArray encoded = JsonCodec::encode(visit);
    // The comma marks the end of the number, so 0.1 cannot be mistaken for the start of
    // 0.10000000149.
    QVERIFY2(encoded.contains("\"height\":" + text + ","), encoded.constData());
    const std::optional<float> read = JsonCodec::decode<PatientVisit>(encoded)->height;
    QVERIFY(read);
    // NaN is not equal to itself, so the test asks whether the value read is NaN again.
    if (std::isnan(value))
        QVERIFY(std::isnan(*read));
    else
        QCOMPARE(*read, value);
}

// ---- bytes ---------------------------------------------------------------

void TestJson::base64_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    // No bytes are still a value: they are written as an empty string and must come back as empty,
    // not as none.
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    // The next four rows go through the padding: one byte left over gives two equals signs, two
    // bytes give one, and three need none.
    QTest::newRow("one byte") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("two bytes") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("three bytes") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("four bytes") << QByteArray("foob") << QByteArray("Zm9vYg==");
    // These bytes need the two characters of the standard alphabet that the URL form replaces with
    // minus and underscore.
    QTest::newRow("plus and slash") << QByteArray("\xfb\xff", 2) << QByteArray("+/8=");
    QTest::newRow("zero bytes") << QByteArray(3, '\0') << QByteArray("AAAA");
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // 256 bytes need 344 characters on one line: no line breaks.
    QTest::newRow("every byte") << all << all.toBase64();
}

void TestJson::base64()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    InvestigationFile file;
    file.file = bytes;
    const QByteArray encoded = JsonCodec::encode(file);
    // The quotes and the comma enclose the text, so missing padding or additional characters would
    // be noticed.
    QVERIFY2(encoded.contains("\"file\":\"" + text + "\","), encoded.constData());
    QVERIFY(!encoded.contains('\n'));
    QCOMPARE(JsonCodec::decode<InvestigationFile>(encoded)->file, std::optional<QByteArray>(bytes));
}

// ---- refused input -------------------------------------------------------

void TestJson::malformedInputIsRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("path"); // where the fault is reported; "" for the text as a whole

    // The first rows are broken as a text, or their top level is not an object. No member is to
    // blame then, so the path is empty.
    QTest::newRow("empty text") << "Patient" << QByteArray("") << "";
    // The text ends inside the value of name, but it is the text that is incomplete, so the path
    // does not name the member.
    QTest::newRow("truncated") << "Patient" << QByteArray(R"({"patientId":1,"name":"Jo)") << "";
    QTest::newRow("truncated after member") << "Patient" << QByteArray(R"({"patientId":1,)") << "";
    QTest::newRow("trailing garbage") << "Patient" << QByteArray(R"({"patientId":1} x)") << "";
    QTest::newRow("array instead of object") << "Patient" << QByteArray("[1,2]") << "";
    QTest::newRow("bad UTF-8") << "Patient" << QByteArray("{\"name\":\"\xff\xfe\"}") << "";
    // Values are not converted between types: a number in quotes is refused for an id even though
    // it could be read as one.
    QTest::newRow("string for id") << "Patient" << QByteArray(R"({"patientId":"12"})") << "patientId";
    QTest::newRow("fraction for id") << "Patient" << QByteArray(R"({"patientId":1.5})") << "patientId";
    // One above the largest 64-bit number; the row after it is one below the smallest.
    QTest::newRow("id beyond 64 bits") << "Patient" << QByteArray(R"({"patientId":9223372036854775808})")
                                       << "patientId";
    QTest::newRow("id below 64 bits") << "Patient" << QByteArray(R"({"patientId":-9223372036854775809})")
                                      << "patientId";
    QTest::newRow("true for id") << "Patient" << QByteArray(R"({"patientId":true})") << "patientId";
    QTest::newRow("number for text") << "Patient" << QByteArray(R"({"name":5})") << "name";
    QTest::newRow("object for text") << "Patient" << QByteArray(R"({"name":{}})") << "name";
    QTest::newRow("text for date") << "Patient" << QByteArray(R"({"birthDate":"1990-01-01"})") << "birthDate";
    // Dates are whole milliseconds, so a fraction is refused and not cut off.
    QTest::newRow("fraction for date") << "Patient" << QByteArray(R"({"birthDate":1.25})") << "birthDate";
    QTest::newRow("object for set") << "Patient" << QByteArray(R"({"medicalProblems":{}})")
                                    << "medicalProblems";
    // List positions in the path count from 0, and a null element is refused where a null list
    // would be none.
    QTest::newRow("null in set") << "Patient" << QByteArray(R"({"medicalProblems":[null]})")
                                 << "medicalProblems[0]";
    QTest::newRow("number in set") << "Patient" << QByteArray(R"({"allergies":[{"allergyId":1},2]})")
                                   << "allergies[1]";
    // The path leads through the list to the member: the second allergy has a number where its
    // notes belong.
    QTest::newRow("deep member") << "Patient"
                                 << QByteArray(R"({"allergies":[{"allergyId":1},{"allergyId":2,"notes":3}]})")
                                 << "allergies[1].notes";
    // One above 2147483647, the largest value of this 32-bit field. It must be refused and not
    // wrap around to a negative temperature.
    QTest::newRow("32-bit overflow") << "PatientVisit" << QByteArray(R"({"temperature":2147483648})")
                                     << "temperature";
    QTest::newRow("string for float") << "PatientVisit" << QByteArray(R"({"height":"172.5"})") << "height";
    QTest::newRow("array for record") << "PatientVisit" << QByteArray(R"({"patient":[]})") << "patient";
    QTest::newRow("nested visit item") << "PatientVisit"
                                       << QByteArray(R"({"complaints":[{},{"complaintPresetId":"x"}]})")
                                       << "complaints[1].complaintPresetId";
    QTest::newRow("text for flag") << "Settings" << QByteArray(R"({"automaticBackup":"true"})")
                                   << "automaticBackup";
    QTest::newRow("number for flag") << "Settings" << QByteArray(R"({"synchronizationEnabled":1})")
                                     << "synchronizationEnabled";
    // The Base64 rows are valid JSON, and the fault lies in the content of the string. It is
    // reported with the member's name all the same.
    QTest::newRow("bad Base64 character") << "InvestigationFile" << QByteArray(R"({"file":"@@@@"})") << "file";
    // A lenient decoder would read Zg as the letter f; here the two equals signs have to be there.
    QTest::newRow("Base64 without padding") << "InvestigationFile" << QByteArray(R"({"file":"Zg"})") << "file";
    QTest::newRow("Base64 too much padding") << "InvestigationFile" << QByteArray(R"({"file":"Z==="})")
                                             << "file";
    QTest::newRow("Base64 padding inside") << "InvestigationFile" << QByteArray(R"({"file":"Zg==Zg=="})")
                                           << "file";
    // The raw literal has the JSON escape \n, so the string is correct as JSON and holds a line
    // break that the Base64 check refuses.
    QTest::newRow("Base64 line break") << "InvestigationFile" << QByteArray(R"({"file":"Zm9v\nYg=="})")
                                       << "file";
    // The URL form of +/8=, which base64_data() has as a correct text.
    QTest::newRow("Base64 URL alphabet") << "InvestigationFile" << QByteArray(R"({"file":"-_8="})") << "file";
    // A valid UTF-8 character outside the Base64 alphabet, so it must be refused by the check of
    // the alphabet and not by the reading of the text.
    QTest::newRow("Base64 non-Latin") << "InvestigationFile" << QByteArray("{\"file\":\"Zm9\xd9\xa1\"}")
                                      << "file";
    QTest::newRow("number for bytes") << "InvestigationFile" << QByteArray(R"({"file":12})") << "file";
    QTest::newRow("text in id set") << "PatientSearch" << QByteArray(R"({"idsNotIn":[1,"2"]})") << "idsNotIn[1]";
    QTest::newRow("number for id set") << "PatientSearch" << QByteArray(R"({"idsNotIn":1})") << "idsNotIn";
    QTest::newRow("nested criteria") << "PatientSearch" << QByteArray(R"({"patientSearch":{"limit":"5"}})")
                                     << "patientSearch.limit";
    QTest::newRow("record in envelope") << "Payload" << QByteArray(R"({"patient":{"gender":true}})")
                                        << "patient.gender";
    // The path goes down through the parameter to its value, four levels into the request at which
    // the exact place is still named.
    QTest::newRow("report parameter") << "Payload"
                                      << QByteArray(R"({"patientsReport":{"city_preset_id":{"value":"5"}}})")
                                      << "patientsReport.city_preset_id.value";
    // A complete JSON value of the wrong kind: it is the top level that is refused, so the path is
    // empty.
    QTest::newRow("envelope as text") << "Payload" << QByteArray(R"("sami")") << "";
}

// Each is refused with a JsonFormatException that names the place; no
// object is handed out, so nothing half-read reaches a caller.
void TestJson::malformedInputIsRefused()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, text);
    QFETCH(QString, path);
    const RecordDescriptor* descriptor = descriptorNamed(type);
    QVERIFY(descriptor);
    // Declared outside the try so that it can be checked afterwards: when decode() throws, the
    // assignment does not take place and the pointer stays null.
    ReflectablePointer decoded;
    try {
        decoded = JsonCodec::decode(text, *descriptor);
        QFAIL("accepted");
    } catch (const JsonCodec::JsonFormatException& failure) {
        // The path tells the rows apart; without this comparison a refusal for the wrong reason
        // would pass.
        QCOMPARE(failure.path(), path);
        QVERIFY(QString::fromUtf8(failure.what()).startsWith(QLatin1String("Malformed JSON")));
    }
    QVERIFY(!decoded);
}

void TestJson::refusalNeverQuotesTheValue()
{
    try {
        // The password is a number here, so it is refused for its type. The message may name the
        // member but not repeat what it held, since a message can end up in places where a
        // password must not.
        JsonCodec::decode<Payload>(R"({"password": 123456789, "username": "sami"})");
        QFAIL("accepted");
    } catch (const JsonCodec::JsonFormatException& failure) {
        QVERIFY(!QString::fromUtf8(failure.what()).contains(QLatin1String("123456789")));
    }
}

void TestJson::lists()
{
    // A filled record and an empty one: the empty one keeps its place in the list as an object
    // full of nulls.
    const ReflectableList presets{fullPreset(), std::make_shared<Preset>()};
    const QByteArray encoded = JsonCodec::encodeList(presets);
    QCOMPARE(encoded, json(R"([{"presetId": 901, "presetType": "City", "name": "Beirut",
        "lastUpdateDate": 1700000000456},
        {"presetId": null, "presetType": null, "name": null, "lastUpdateDate": null}])"));
    const QList<std::shared_ptr<Preset>> read = JsonCodec::decodeList<Preset>(encoded);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0)->name, std::optional<QString>(QStringLiteral("Beirut")));
    // An empty array is a list without elements, not a refusal.
    QCOMPARE(JsonCodec::decodeList<Preset>("[]").size(), 0);

    // One bad element refuses the whole list.
    QVERIFY_THROWS_EXCEPTION(JsonCodec::JsonFormatException,
                             JsonCodec::decodeList<Preset>(R"([{"presetId":1},{"presetId":"2"}])"));
    QVERIFY_THROWS_EXCEPTION(JsonCodec::JsonFormatException, JsonCodec::decodeList<Preset>(R"([{},null])"));
    // A single object is not taken for a list with one element.
    QVERIFY_THROWS_EXCEPTION(JsonCodec::JsonFormatException, JsonCodec::decodeList<Preset>(R"({})"));
}

void TestJson::readerRefusesWhatIsNotJson_data()
{
    // These texts go to parse() and not to a record type, so the refusal comes from the JSON
    // grammar alone.
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("leading zero") << QByteArray("[01]");
    QTest::newRow("plus sign") << QByteArray("[+1]");
    QTest::newRow("bare point") << QByteArray("[1.]");
    QTest::newRow("point first") << QByteArray("[.5]");
    QTest::newRow("minus alone") << QByteArray("[-]");
    QTest::newRow("empty exponent") << QByteArray("[1e+]");
    QTest::newRow("hexadecimal") << QByteArray("[0x10]");
    // The bare words are refused although a float field accepts the same words in quotes.
    QTest::newRow("bare NaN") << QByteArray("[NaN]");
    QTest::newRow("bare Infinity") << QByteArray("[Infinity]");
    QTest::newRow("short word") << QByteArray("[tru]");
    QTest::newRow("trailing comma in array") << QByteArray("[1,]");
    QTest::newRow("trailing comma in object") << QByteArray(R"({"a":1,})");
    QTest::newRow("single quotes") << QByteArray("{'a':1}");
    QTest::newRow("name without quotes") << QByteArray("{a:1}");
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})");
    // The C++ escape puts a real tab into the text. JSON allows it in a string just as \t.
    QTest::newRow("raw tab in string") << QByteArray("[\"a\tb\"]");
    QTest::newRow("raw line break in string") << QByteArray("[\"a\nb\"]");
    // In a raw literal the backslash reaches the reader, which finds an escape that C++ knows and
    // JSON does not.
    QTest::newRow("unknown escape") << QByteArray(R"(["\x41"])");
    QTest::newRow("short unicode escape") << QByteArray(R"(["\u12"])");
    QTest::newRow("bad unicode digit") << QByteArray(R"(["\u12g4"])");
    // A surrogate is half a character: a high one must be followed by a low one. Three rows break
    // the pair in different ways: the second half missing, the first half missing, and a letter in
    // place of the second.
    QTest::newRow("lone high surrogate") << QByteArray(R"(["\ud800"])");
    QTest::newRow("lone low surrogate") << QByteArray(R"(["\udc00"])");
    QTest::newRow("high surrogate and letter") << QByteArray(R"(["\ud800\u0041"])");
    // The first byte announces a second one that must continue it, and the byte 28 is not a
    // continuation.
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xc3\x28\"]");
    // Two bytes for a slash, which has a form of one byte; UTF-8 allows the shortest form alone.
    QTest::newRow("overlong UTF-8") << QByteArray("[\"\xc0\xaf\"]");
    QTest::newRow("unterminated string") << QByteArray(R"(["abc)");
    QTest::newRow("two values") << QByteArray("[1] [2]");
    QTest::newRow("nothing") << QByteArray("   ");
    // The brackets are balanced, so the depth of 600 is the one reason to refuse.
    // readerReadsStringsAndNumbers() has the counterpart, where 500 levels are read.
    QTest::newRow("too deep") << QByteArray(600, '[') + QByteArray(600, ']');
}

void TestJson::readerRefusesWhatIsNotJson()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(JsonCodec::JsonFormatException, JsonCodec::parse(text));
}

void TestJson::readerReadsStringsAndNumbers()
{
    // The text starts with a UTF-8 byte order mark and a blank, both of which are passed over. Its
    // first name has the JSON escapes, among them a surrogate pair, and a character written
    // directly in UTF-8.
    const JsonCodec::JsonNode root = JsonCodec::parse(
        "\xef\xbb\xbf {\"name\": \"\\ud83d\\ude00 \\u00e9\\/\\\"\\\\\\b\\f\\n\\r\\t caf\xc3\xa9\", "
        "\"n\": [-0, 0.5e-3, 1E+2, 9223372036854775808], \"name\": \"last\", \"ok\": true, \"no\": null}");
    QCOMPARE(root.type, JsonCodec::JsonNode::Type::Object);
    // Five members although name occurs twice: the list keeps what the text had, and the choice
    // between duplicates is made by member().
    QCOMPARE(root.members.size(), 5);
    QCOMPARE(root.members.at(0).second.text, QString::fromUtf8("😀 é/\"\\\b\f\n\r\t café"));
    QCOMPARE(root.member(QStringLiteral("name"))->text, QStringLiteral("last")); // a later duplicate wins
    // Numbers stay as the text wrote them, so no digit or sign is lost before the type of the
    // field is known.
    const QList<JsonCodec::JsonNode>& numbers = root.member(QStringLiteral("n"))->elements;
    QCOMPARE(numbers.size(), 4);
    QCOMPARE(numbers.at(0).text, QStringLiteral("-0"));
    QCOMPARE(numbers.at(1).text, QStringLiteral("0.5e-3"));
    QCOMPARE(numbers.at(2).text, QStringLiteral("1E+2"));
    QCOMPARE(numbers.at(3).text, QStringLiteral("9223372036854775808")); // kept, for the reader of the field to judge
    QVERIFY(root.member(QStringLiteral("ok"))->boolean);
    QVERIFY(root.member(QStringLiteral("no"))->isNull());
    // An absent member gives a null pointer, which keeps it apart from a member that is there with
    // the value null.
    QCOMPARE(root.member(QStringLiteral("missing")), nullptr);
    QCOMPARE(JsonCodec::parse(QByteArray(500, '[') + QByteArray(500, ']')).type, JsonCodec::JsonNode::Type::Array);
}

void TestJson::deepNestingIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    // Wraps an empty object depth - 1 times, so the text has exactly depth levels. With 3 that is
    // {"patientSearch":{"patientSearch":{}}}.
    const auto nestedSearches = [](int depth) {
        return QByteArray("{\"patientSearch\":").repeated(depth - 1) + "{}" + QByteArray("}").repeated(depth - 1);
    };
    // The outer object is the first level and the arrays are the other depth - 1. The name behind
    // them shows that reading goes on after the skipped member.
    const auto ignoredArrays = [](int depth) {
        return "{\"future\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + ",\"name\":\"x\"}";
    };
    // Both kinds are tested at the limit and one level above, so a count that is off by one would
    // fail a row.
    QTest::newRow("criteria nested to the limit") << nestedSearches(JsonCodec::maximumDepth) << true;
    QTest::newRow("criteria nested beyond the limit") << nestedSearches(JsonCodec::maximumDepth + 1) << false;
    QTest::newRow("ignored member nested to the limit") << ignoredArrays(JsonCodec::maximumDepth) << true;
    QTest::newRow("ignored member nested beyond the limit") << ignoredArrays(JsonCodec::maximumDepth + 1) << false;
    QTest::newRow("ignored member a million deep") << ignoredArrays(1000000) << false;
}

// The depth counts whether a member is read or skipped: neither a deep
// record nor a deep member nobody reads can exhaust the stack.
void TestJson::deepNestingIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    // Accepted means that a record comes back; otherwise the refusal has to be the codec's own
    // exception, not a crash or another error.
    if (accepted)
        QVERIFY(JsonCodec::decode<PatientSearch>(text));
    else
        QVERIFY_THROWS_EXCEPTION(JsonCodec::JsonFormatException, JsonCodec::decode<PatientSearch>(text));
}

// A member that the type lacks is checked and passed over, never built: a
// request whose unknown member holds millions of values costs no more
// memory than one without it. A tree of its values would take far more
// than the text itself.
void TestJson::ignoredMemberCostsNoMemory()
{
    // Three million values of one digit make about six megabytes of text. Even one byte of memory
    // for each of them would be more than the test allows.
    constexpr int elements = 3000000;
    QByteArray text = "{\"name\":\"Omar\",\"future\":[";
    text.reserve(text.size() + 2 * elements + 64);
    for (int index = 0; index < elements; ++index)
        text.append(index == 0 ? "0" : ",0");
    // The long string is the second trap: copying it out would take four megabytes. The id comes
    // after it, so both unknown members have to be passed over before the record is complete.
    text.append("],\"unknownText\":\"" + QByteArray(4 * 1024 * 1024, 'x') + "\",\"patientId\":7}");

    // Reset after the text has been built, so that the memory needed for building it does not
    // count. Where the system offers no such measurement, the test is skipped and not passed.
    if (!ProcessMemory::resetPeak())
        QSKIP("The system does not let a process measure its peak memory");
    const qint64 before = ProcessMemory::residentBytes();
    const std::shared_ptr<Patient> patient = JsonCodec::decode<Patient>(text);
    // The highest point during decoding less the memory in use just before, so memory given back
    // before decode() returned is counted as well.
    const qint64 growth = ProcessMemory::peakBytes() - before;
    QCOMPARE(patient->patientId, std::optional<qint64>(7));
    QCOMPARE(patient->name, std::optional<QString>(QStringLiteral("Omar")));
    // The limit of two megabytes leaves room for ordinary variation and lies below the cost of
    // copying either unknown member.
    QVERIFY2(growth < 2 * 1024 * 1024, QByteArray::number(growth).constData());
}

void TestJson::listRecordsKeepExactIdsAndTheLastDuplicate()
{
    // Both ends of the range, one small id and the first value beyond the exact range of double
    // with each sign.
    const QList<qint64> ids{std::numeric_limits<qint64>::min(), -BIG, -1, BIG, std::numeric_limits<qint64>::max()};
    QList<std::shared_ptr<Patient>> patients;
    for (const qint64 id : ids) {
        auto patient = std::make_shared<Patient>();
        patient->patientId = id;
        // The date is just as large as the id, so an inexact way of reading dates would be noticed
        // too.
        patient->creationDate = Utilities::fromEpochMilliseconds(BIG);
        patients.append(patient);
    }
    // The list type holds base pointers, so it is filled from the iterators, which converts each
    // patient pointer.
    ReflectableList list(patients.cbegin(), patients.cend());
    const QList<std::shared_ptr<Patient>> read = JsonCodec::decodeList<Patient>(JsonCodec::encodeList(list));
    QCOMPARE(read.size(), ids.size());
    for (qsizetype index = 0; index < ids.size(); ++index) {
        QCOMPARE(read.at(index)->patientId, std::optional<qint64>(ids.at(index)));
        QCOMPARE(Utilities::toEpochMilliseconds(*read.at(index)->creationDate), BIG);
    }

    // Members in any order, unknown ones between them, a later duplicate
    // winning over an earlier one.
    const QList<std::shared_ptr<Patient>> mixed = JsonCodec::decodeList<Patient>(
        R"([{"name":"first","extra":{"a":[1,2,{"b":"c"}]},"patientId":9223372036854775807,"name":"second"},
            {"patientId":-9223372036854775808}])");
    // The first record has an unknown member between two names, and its id stands at the upper end
    // of the range.
    QCOMPARE(mixed.size(), 2);
    QCOMPARE(mixed.at(0)->name, std::optional<QString>(QStringLiteral("second")));
    QCOMPARE(mixed.at(0)->patientId, std::optional<qint64>(std::numeric_limits<qint64>::max()));
    QCOMPARE(mixed.at(1)->patientId, std::optional<qint64>(std::numeric_limits<qint64>::min()));
    // The second record has no name, and that of the first must not carry over to it.
    QVERIFY(!mixed.at(1)->name);
}

void TestJson::wholeNumberForms_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("accepted");
    // For the refused tokens this column has no meaning and holds 0; the test returns before it
    // compares.
    QTest::addColumn<qint64>("id");
    QTest::newRow("fraction zero") << QByteArray("1.0") << true << qint64(1);
    QTest::newRow("exponent") << QByteArray("1e3") << true << qint64(1000);
    QTest::newRow("negative zero") << QByteArray("-0") << true << qint64(0);
    QTest::newRow("2^53+1 as a decimal") << QByteArray("9007199254740993.0") << true << qint64(9007199254740993);
    // The point moves 15 places to the right and uses up all the digits behind it, so the result
    // is whole and exact.
    QTest::newRow("2^53+1 with an exponent") << QByteArray("9.007199254740993e15") << true
                                             << qint64(9007199254740993);
    // The fraction is nothing but zeros, and the exponent takes away one more zero: -120 divided
    // by 10 is -12.
    QTest::newRow("zeros behind the point") << QByteArray("-120.000e-1") << true << qint64(-12);
    // Zero stays zero with any exponent, so the large one must not lead to a refusal for size.
    QTest::newRow("zero with a large exponent") << QByteArray("0e999999") << true << qint64(0);
    // Moving the point by one place gives 9223372036854775807, the largest id, which a double
    // could not hold exactly.
    QTest::newRow("maximum with an exponent") << QByteArray("922337203685477580.7e1") << true
                                              << std::numeric_limits<qint64>::max();
    // Ten to the power of 19 has a short text but is above the range, whose end is near 9.2 times
    // ten to the 18.
    QTest::newRow("beyond 64 bits with an exponent") << QByteArray("1e19") << false << qint64(0);
    // The exponent itself does not fit into 64 bits here, so reading it must not wrap around to
    // some smaller number.
    QTest::newRow("huge exponent") << QByteArray("1e999999999999999999999") << false << qint64(0);
    // This exponent just fits. Adding the number of digits to it would overflow, so the range has
    // to be judged without that sum.
    QTest::newRow("largest exponent") << QByteArray("12e9223372036854775807") << false << qint64(0);
    // The same at the lower end: taking the digit behind the point off this exponent would go
    // below the range.
    QTest::newRow("smallest exponent") << QByteArray("1.5e-9223372036854775808") << false << qint64(0);
    // Without a fraction nothing is taken off, but the smallest 64-bit number cannot be negated
    // either.
    QTest::newRow("smallest exponent, no fraction") << QByteArray("1e-9223372036854775808") << false << qint64(0);
    // As a double this would round to -9223372036854775808 and look valid, so the digits
    // themselves have to be checked.
    QTest::newRow("rounds to the minimum") << QByteArray("-9223372036854775809") << false << qint64(0);
    QTest::newRow("fraction") << QByteArray("2.5") << false << qint64(0);
    // So close to 1 that careless rounding would make it the id 1, but it is not whole.
    QTest::newRow("tiny fraction") << QByteArray("1.0000000000000002") << false << qint64(0);
}

// Ids and dates are whole numbers; a decimal form is taken for its exact
// value, never rounded into a neighbouring id.
void TestJson::wholeNumberForms()
{
    QFETCH(QByteArray, token);
    QFETCH(bool, accepted);
    QFETCH(qint64, id);
    // The token goes into the text as it stands, without quotes. The same token is tried for an id
    // and for a date, as both follow the rule for whole numbers.
    const QByteArray idText = "{\"patientId\":" + token + "}";
    const QByteArray dateText = "{\"creationDate\":" + token + "}";
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(JsonCodec::JsonFormatException, JsonCodec::decode<Patient>(idText));
        QVERIFY_THROWS_EXCEPTION(JsonCodec::JsonFormatException, JsonCodec::decode<Patient>(dateText));
        return;
    }
    // The id is compared for each accepted token. The date check after it is limited to values
    // below 2^53, which leaves 1, 1000, 0 and -12.
    QCOMPARE(JsonCodec::decode<Patient>(idText)->patientId, std::optional<qint64>(id));
    // Dates far beyond any calendar are refused in some time zones; these are not.
    if (std::abs(id) < (qint64(1) << 53))
        QCOMPARE(JsonCodec::decode<Patient>(dateText)->creationDate->toMSecsSinceEpoch(), id);
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
