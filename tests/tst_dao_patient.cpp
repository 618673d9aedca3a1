/*
 * Checks the patient DAO against a real database: what it refuses and in which order, how searches
 * match and sort, and how a patient's medical problems, medications and allergies are stored,
 * changed and read along with it. Each test function, and each data row of a test, runs against
 * its own Database, made before it and dropped after it. The tests act through the DAO and then
 * look behind it with row counts, direct SQL and a statement counter. The search tests share one
 * small table of patients, whose contents and order the expected results rely on.
 */
#include "DaoFixture.h"

#include "database/dao/AllergyDAO.h"
#include "database/dao/MedicalProblemDAO.h"
#include "database/dao/MedicationDAO.h"
#include "database/dao/PatientDAO.h"

#include <QTest>

#include <algorithm>
#include <memory>

using namespace DaoFixture;

namespace {

// Name and gender are the two fields validation insists on, so this record passes save() as it
// stands and a test changes just what it is about.
std::shared_ptr<Patient> makePatient(const QString& name)
{
    auto patient = std::make_shared<Patient>();
    patient->name = name;
    patient->gender = QStringLiteral("Male");
    return patient;
}

std::shared_ptr<MedicalProblem> makeMedicalProblem(qint64 preset)
{
    auto item = std::make_shared<MedicalProblem>();
    item->medicalProblemPresetId = preset;
    return item;
}

std::shared_ptr<Medication> makeMedication(qint64 preset)
{
    auto item = std::make_shared<Medication>();
    item->medicationPresetId = preset;
    return item;
}

// The type defaults to a filled text because a blank one makes the save fail with
// ALLERGY_TYPE_REQUIRED. A test passes blanks here to provoke that failure.
std::shared_ptr<Allergy> makeAllergy(qint64 preset, const std::optional<QString>& type = QStringLiteral("Food"))
{
    auto item = std::make_shared<Allergy>();
    item->allergyPresetId = preset;
    item->allergyType = type;
    return item;
}

// Turns a result into names that can be compared in one step. Sorting makes the comparison
// independent of the order the DAO returned; pass false where that order is what is being tested.
// A patient without a name shows up as "(none)" instead of throwing on the empty optional.
QStringList names(const QList<std::shared_ptr<Patient>>& patients, bool sorted = true)
{
    QStringList result;
    for (const std::shared_ptr<Patient>& patient : patients)
        result.append(patient->name.value_or(QStringLiteral("(none)")));
    // QStringList sorts by character code here, so capitals come before small letters: "ALIA",
    // "Ali", "Khalid", "ali". Expected lists must be written in that order.
    if (sorted)
        result.sort();
    return result;
}

// The patients of the search tables: name, identification number,
// telephone, mobile.
struct Row {
    // A null pointer in a row means the field is not set, which is different from an empty text;
    // optionalText() makes that translation.
    const char* name;
    const char* identificationCard;
    const char* telephone;
    const char* mobile;
};
// The order of the rows matters twice. Creation dates follow it, one day apart, and "ali" must be
// saved before "Mona": his mobile 51234 equals her telephone, and a mobile that is already stored
// as a telephone is refused, while a new telephone is not checked. Adding or changing a row means
// reworking the expected lists in search_data() and orderings() and the count in
// countOfPatients().
const Row searchPatients[] = {
    {"Khalid", "1234", "0201", nullptr},
    {"ali", nullptr, nullptr, "51234"},
    {"Ali", "77%1", "0202", "0999"},
    {"Mona", nullptr, "51234", nullptr},
    {"Sara", nullptr, nullptr, nullptr},
    {"ALIA", "12_4", nullptr, nullptr},
};

// Keeps "no value" apart from "empty value", so a nullptr in the table reaches the patient as an
// unset optional.
std::optional<QString> optionalText(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

// Test data columns carry their values through Qt's meta type system, so addColumn() and QFETCH
// need these function types declared. The macro specialises a Qt template and therefore has to
// stand outside the unnamed namespace and before the class that uses it.
Q_DECLARE_METATYPE(std::function<void(PatientSearch&)>)
Q_DECLARE_METATYPE(std::function<void(Patient&)>)

class TestDaoPatient : public QObject {
    Q_OBJECT

private:
    // Owned for the length of one test function or data row: init() fills it and cleanup() empties
    // it, so no rows carry over from one case to the next.
    std::unique_ptr<Database> m_database;

    // The DAO is a shared instance and is not handed m_database, so a test must call it only
    // between init() and cleanup().
    std::shared_ptr<PatientDAO> dao() { return PatientDAO::instance(); }

    // Saves the table through the DAO, not by plain SQL, so every row must also pass validation.
    // The gender is set for that reason alone.
    void storeSearchPatients()
    {
        // Explicit dates make the newest-first order predictable: Khalid gets 1 January 2016, ali
        // the 2nd, and so on to ALIA on the 6th.
        QDateTime created(QDate(2016, 1, 1), QTime(9, 0));
        for (const Row& row : searchPatients) {
            Patient patient;
            patient.name = QString::fromUtf8(row.name);
            patient.gender = QStringLiteral("Female");
            patient.identificationCard = optionalText(row.identificationCard);
            patient.telephone = optionalText(row.telephone);
            patient.mobile = optionalText(row.mobile);
            patient.creationDate = created;
            created = created.addDays(1);
            dao()->save(patient);
        }
    }

private slots:
    // Runs once before all tests. validation() compares whole message texts, which would differ in
    // another language.
    void initTestCase() { useEnglishTexts(); }
    // Qt Test calls init() and cleanup() around every test function and around every data row,
    // also when the test in between fails.
    void init() { m_database = std::make_unique<Database>(); }
    void cleanup() { m_database.reset(); }

    void validation_data()
    {
        // A row holds an edit to an otherwise valid patient, the expected failure code and the
        // expected message. Both texts are empty when the patient should pass. The values streamed
        // into a row must have exactly these column types, which is why each lambda is wrapped in
        // Edit.
        QTest::addColumn<std::function<void(Patient&)>>("change");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        using Edit = std::function<void(Patient&)>;
        QTest::newRow("valid") << Edit([](Patient&) {}) << "" << "";
        QTest::newRow("no name") << Edit([](Patient& p) { p.name.reset(); }) << "NAME_REQUIRED"
                                 << "You need to enter the name";
        // A name of blanks counts as no name at all, so it gives the same code as an unset one.
        QTest::newRow("blank name") << Edit([](Patient& p) { p.name = QStringLiteral("   "); }) << "NAME_REQUIRED"
                                    << "You need to enter the name";
        // Rows called "... before ..." break two rules at once to pin down which one is reported.
        // Together they fix the order name, gender, e-mail, birth date, and further down a
        // duplicate name ahead of a duplicate identification number.
        QTest::newRow("name before gender") << Edit([](Patient& p) {
            p.name.reset();
            p.gender.reset();
        }) << "NAME_REQUIRED"
                                            << "You need to enter the name";
        QTest::newRow("no gender") << Edit([](Patient& p) { p.gender.reset(); }) << "GENDER_NOT_SPECIFIED"
                                   << "The gender need to be specified";
        QTest::newRow("e-mail") << Edit([](Patient& p) { p.email = QStringLiteral("nobody@example.com"); }) << ""
                                << "";
        QTest::newRow("bad e-mail") << Edit([](Patient& p) { p.email = QStringLiteral("nobody@"); })
                                    << "EMAIL_NOT_VALID" << "The email is not valid";
        // A blank e-mail is treated as not given and passes, whereas the text "nobody@" is checked
        // and refused.
        QTest::newRow("blank e-mail") << Edit([](Patient& p) { p.email = QStringLiteral(" "); }) << "" << "";
        QTest::newRow("gender before e-mail") << Edit([](Patient& p) {
            p.gender.reset();
            p.email = QStringLiteral("@@");
        }) << "GENDER_NOT_SPECIFIED"
                                              << "The gender need to be specified";
        // The limit itself is allowed: 2 March 1894 passes and 1 March 1894 fails. There is no
        // matching upper limit, as the row three years in the future shows.
        QTest::newRow("born on the earliest day")
            << Edit([](Patient& p) { p.birthDate = QDateTime(QDate(1894, 3, 2), QTime(0, 0)); }) << "" << "";
        QTest::newRow("born the day before")
            << Edit([](Patient& p) { p.birthDate = QDateTime(QDate(1894, 3, 1), QTime(0, 0)); })
            << "BIRTH_DATE_NOT_VALID" << "The birth date is not valid";
        QTest::newRow("born in the future")
            << Edit([](Patient& p) { p.birthDate = QDateTime::currentDateTime().addYears(3); }) << "" << "";
        QTest::newRow("e-mail before birth date") << Edit([](Patient& p) {
            p.email = QStringLiteral("x");
            p.birthDate = QDateTime(QDate(1800, 1, 1), QTime(0, 0));
        }) << "EMAIL_NOT_VALID"
                                                  << "The email is not valid";
        // The stored patient is "Omar", number "A-1", telephone "0201", mobile "0555".
        QTest::newRow("same name") << Edit([](Patient& p) { p.name = QStringLiteral("Omar"); })
                                   << "NAME_ALREADY_EXIST" << "The name already exist";
        // Duplicate names are found by exact comparison. Another case or a trailing blank makes a
        // different name, and "Om%" is not read as a pattern, which would have matched "Omar".
        QTest::newRow("name in another case") << Edit([](Patient& p) { p.name = QStringLiteral("omar"); }) << ""
                                              << "";
        QTest::newRow("name with a blank") << Edit([](Patient& p) { p.name = QStringLiteral("Omar "); }) << ""
                                           << "";
        QTest::newRow("name with a wildcard") << Edit([](Patient& p) { p.name = QStringLiteral("Om%"); }) << ""
                                              << "";
        QTest::newRow("same identification number")
            << Edit([](Patient& p) { p.identificationCard = QStringLiteral("A-1"); })
            << "IDENTIFICATION_CARD_ALREADY_EXIST" << "The identification number already exist";
        QTest::newRow("name before identification number") << Edit([](Patient& p) {
            p.name = QStringLiteral("Omar");
            p.identificationCard = QStringLiteral("A-1");
        }) << "NAME_ALREADY_EXIST"
                                                           << "The name already exist";
        // A new mobile number is compared with both the telephones and the mobiles already stored;
        // this row and the next cover one column each.
        QTest::newRow("mobile is a stored telephone")
            << Edit([](Patient& p) { p.mobile = QStringLiteral("0201"); }) << "MOBILE_PHONE_NUMBER_ALREADY_EXIST"
            << "Another patient already exist with that same mobile phone number";
        QTest::newRow("mobile is a stored mobile")
            << Edit([](Patient& p) { p.mobile = QStringLiteral("0555"); }) << "MOBILE_PHONE_NUMBER_ALREADY_EXIST"
            << "Another patient already exist with that same mobile phone number";
        // The telephone is not unique.
        QTest::newRow("same telephone") << Edit([](Patient& p) {
            p.telephone = QStringLiteral("0201");
            // A mobile that nobody else has, so that the repeated telephone is the only thing that
            // could be refused.
            p.mobile = QStringLiteral("0666");
        }) << ""
                                        << "";
    }

    void validation()
    {
        QFETCH(std::function<void(Patient&)>, change);
        QFETCH(QString, code);
        QFETCH(QString, text);

        // The patient that the duplicate rows clash with. The rows in validation_data() depend on
        // these exact values.
        Patient stored;
        stored.name = QStringLiteral("Omar");
        stored.gender = QStringLiteral("Male");
        stored.identificationCard = QStringLiteral("A-1");
        stored.telephone = QStringLiteral("0201");
        stored.mobile = QStringLiteral("0555");
        dao()->save(stored);

        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("Huda"));
        change(*patient);
        // A copy goes to validate() so that save() gets the record as the edit left it, since the
        // DAO may alter what it is given, such as clearing blank texts. validate() has to come
        // first: once Huda is stored, the copy would meet its own name in the table.
        Patient second = *patient;
        QCOMPARE(failureText([&] { dao()->validate(second); }), text);
        QCOMPARE(failureOf([&] { dao()->save(*patient); }), code);
        // Omar is always there, and Huda is added only if no failure was expected: 2 rows after a
        // pass, 1 after a refusal.
        QCOMPARE(m_database->rows(QStringLiteral("patient")), code.isEmpty() ? 2 : 1);
    }

    // Save() works on the caller's object, not on a private copy: blank texts are replaced by
    // unset values there, and that stays so even when the save is refused. A key in the record is
    // therefore no proof that the patient is stored.
    void blankTextsLeaveTheCallersRecord()
    {
        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("   "));
        patient->notes = QStringLiteral("\t");
        QCOMPARE(failureOf([&] { dao()->save(*patient); }), QStringLiteral("NAME_REQUIRED"));
        QVERIFY(!patient->name);
        QVERIFY(!patient->notes);
        // The key and time that save() gave stay.
        QVERIFY(patient->patientId);
        QVERIFY(patient->lastUpdateDate);
    }

    // The patient itself does not clash with its own stored row.
    void changeOfAnUnchangedPatientPasses()
    {
        Patient patient;
        patient.name = QStringLiteral("Omar");
        patient.gender = QStringLiteral("Male");
        patient.identificationCard = QStringLiteral("A-1");
        patient.mobile = QStringLiteral("0555");
        dao()->save(patient);
        // Name, identification number and mobile all equal those of the stored row, yet the change
        // must go through, so the duplicate checks have to leave out the row with the patient's
        // own key.
        patient.notes = QStringLiteral("changed");
        dao()->change(patient);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient WHERE notes = 'changed'")), 1);

        // Another patient with this one's mobile number as telephone.
        Patient other;
        other.name = QStringLiteral("Zaid");
        other.gender = QStringLiteral("Male");
        other.telephone = QStringLiteral("0555");
        // This save passes although 0555 is already Omar's mobile, because a telephone is not
        // checked for duplicates. The clash appears later, when Omar is changed and his mobile is
        // found as another patient's telephone.
        dao()->save(other);
        QCOMPARE(failureOf([&] { dao()->change(patient); }), QStringLiteral("MOBILE_PHONE_NUMBER_ALREADY_EXIST"));
    }

    void creationDate()
    {
        // The second of slack keeps the check valid even if the DAO's time is cut down to whole
        // seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        Patient fresh;
        fresh.name = QStringLiteral("New");
        fresh.gender = QStringLiteral("Male");
        dao()->save(fresh);
        QVERIFY(fresh.creationDate && *fresh.creationDate >= before);

        // The seven milliseconds are there on purpose: the date read back must equal this one, so
        // storing it with less precision would fail the test.
        const QDateTime given(QDate(2001, 2, 3), QTime(4, 5, 6, 7));
        Patient old;
        old.name = QStringLiteral("Old");
        old.gender = QStringLiteral("Male");
        old.creationDate = given;
        dao()->save(old);
        PatientSearch search{};
        // Save() wrote the new key into the caller's record, which is what makes this lookup
        // possible.
        search.patientId = old.patientId;
        QCOMPARE(dao()->find(&search).first()->creationDate, std::optional<QDateTime>(given));
    }

    void search_data()
    {
        QTest::addColumn<std::function<void(PatientSearch&)>>("criteria");
        QTest::addColumn<QStringList>("expected");

        using Criteria = std::function<void(PatientSearch&)>;
        // Written in the order names() sorts in, by character code, so "ali" comes last and "ALIA"
        // precedes "Ali".
        const QStringList everybody{"ALIA", "Ali", "Khalid", "Mona", "Sara", "ali"};
        QTest::newRow("none") << Criteria([](PatientSearch&) {}) << everybody;
        QTest::newRow("name contains, any case")
            << Criteria([](PatientSearch& s) { s.nameContains = QStringLiteral("AL"); })
            << QStringList{"ALIA", "Ali", "Khalid", "ali"};
        // A blank text counts as no condition. It is not searched for as blanks, which would find
        // nobody.
        QTest::newRow("name contains a blank text")
            << Criteria([](PatientSearch& s) { s.nameContains = QStringLiteral("  "); }) << everybody;
        // As a pattern, "A_" would match every name containing "al". Taken literally it needs an
        // underscore, and no name has one.
        QTest::newRow("name contains a wildcard, literally")
            << Criteria([](PatientSearch& s) { s.nameContains = QStringLiteral("A_"); }) << QStringList{};
        QTest::newRow("name, exactly") << Criteria([](PatientSearch& s) { s.name = QStringLiteral("ali"); })
                                       << QStringList{"ali"};
        QTest::newRow("identification number, exactly")
            << Criteria([](PatientSearch& s) { s.identificationCard = QStringLiteral("1234"); })
            << QStringList{"Khalid"};
        // Only ALIA's "12_4" contains this text. If the underscore were a wildcard, Khalid's
        // "1234" would be found too.
        QTest::newRow("identification number contains a wildcard, literally")
            << Criteria([](PatientSearch& s) { s.identificationCardContains = QStringLiteral("12_4"); })
            << QStringList{"ALIA"};
        QTest::newRow("identification number contains %, literally")
            << Criteria([](PatientSearch& s) { s.identificationCardContains = QStringLiteral("7%"); })
            << QStringList{"Ali"};
        // The number search alone takes "%" and "_" as wildcards; every other
        // "contains" matches the text literally.
        QTest::newRow("number: _ is a wildcard")
            << Criteria([](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("12_4"); })
            << QStringList{"ALIA", "Khalid", "Mona", "ali"};
        // One arbitrary character is enough for a match, so everybody with at least one number is
        // found. Sara has none of the three and stays out, since an unset field matches no
        // pattern.
        QTest::newRow("number: a lone _")
            << Criteria([](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("_"); })
            << QStringList{"ALIA", "Ali", "Khalid", "Mona", "ali"};
        QTest::newRow("number: a lone %")
            << Criteria([](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("%"); })
            << QStringList{"ALIA", "Ali", "Khalid", "Mona", "ali"};
        QTest::newRow("number: % between digits")
            << Criteria([](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("5%4"); })
            << QStringList{"Mona", "ali"};
        QTest::newRow("name contains %, literally")
            << Criteria([](PatientSearch& s) { s.nameContains = QStringLiteral("%"); }) << QStringList{};
        QTest::newRow("telephone or mobile contains _, literally")
            << Criteria([](PatientSearch& s) { s.telephoneOrMobileContains = QStringLiteral("12_4"); })
            << QStringList{};
        // If the backslash escaped the percent sign, this would look for a real "%" and find Ali's
        // "77%1". Since it stands for itself, a number would have to contain a backslash.
        QTest::newRow("number: a backslash is itself")
            << Criteria([](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("\\%"); })
            << QStringList{};
        QTest::newRow("number: the telephone")
            << Criteria([](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("020"); })
            << QStringList{"Ali", "Khalid"};
        // Were "!" swallowed as an escape character, the search would become "02" and find
        // Khalid's 0201 and Ali's 0202.
        QTest::newRow("number: an escape character is itself")
            << Criteria([](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("0!2"); })
            << QStringList{};
        QTest::newRow("mobile, exactly") << Criteria([](PatientSearch& s) { s.mobile = QStringLiteral("51234"); })
                                         << QStringList{"ali"};
        QTest::newRow("telephone or mobile, exactly")
            << Criteria([](PatientSearch& s) { s.telephoneOrMobile = QStringLiteral("51234"); })
            << QStringList{"Mona", "ali"};
        QTest::newRow("telephone or mobile contains")
            << Criteria([](PatientSearch& s) { s.telephoneOrMobileContains = QStringLiteral("0_"); })
            << QStringList{};
        QTest::newRow("telephone or mobile contains digits")
            << Criteria([](PatientSearch& s) { s.telephoneOrMobileContains = QStringLiteral("99"); })
            << QStringList{"Ali"};
        QTest::newRow("key") << Criteria([](PatientSearch& s) { s.patientId = 12345; }) << QStringList{};
        // The field can be set but has no effect on the result: no patient in the table has a
        // city, and still everybody is returned.
        QTest::newRow("city is not applied")
            << Criteria([](PatientSearch& s) { s.city = QStringLiteral("Cairo"); }) << everybody;
        QTest::newRow("nested patient search is not applied") << Criteria([](PatientSearch& s) {
            s.patientSearch = std::make_shared<PatientSearch>();
            s.patientSearch->name = QStringLiteral("Sara");
        }) << everybody;
        // "al" alone finds Khalid, ali, Ali and ALIA. Of these only Khalid (0201) and Ali (0202)
        // have "02" in a telephone or mobile.
        QTest::newRow("conditions are joined by AND") << Criteria([](PatientSearch& s) {
            s.nameContains = QStringLiteral("al");
            s.telephoneOrMobileContains = QStringLiteral("02");
        }) << QStringList{"Ali", "Khalid"};
    }

    void search()
    {
        QFETCH(std::function<void(PatientSearch&)>, criteria);
        QFETCH(QStringList, expected);
        storeSearchPatients();
        PatientSearch search{};
        // The search starts empty, and an empty search returns everybody, as the row "none" shows;
        // the row's function then adds its conditions.
        criteria(search);
        QCOMPARE(names(dao()->find(&search)), expected);
    }

    void orderings()
    {
        storeSearchPatients();
        Patient twin;
        twin.name = QStringLiteral("Adam");
        twin.gender = QStringLiteral("Male");
        // The equal date forces a tie that only the name can settle. The names are ordered by
        // character code, so "ALIA" comes before "Adam"; ignoring case would reverse them.
        twin.creationDate = QDateTime(QDate(2016, 1, 6), QTime(9, 0)); // as ALIA
        dao()->save(twin);

        PatientSearch newest{};
        newest.orderByCreationDateDescending = true;
        newest.orderByNameAscending = true;
        QCOMPARE(names(dao()->find(&newest), false),
                 (QStringList{"ALIA", "Adam", "Sara", "Mona", "Ali", "ali", "Khalid"}));
        PatientSearch byName{};
        byName.orderByNameAscending = true;
        // The limit has to act after the ordering, giving the first three names of all seven and
        // not three arbitrary patients put in order.
        byName.limit = 3;
        QCOMPARE(names(dao()->find(&byName), false), (QStringList{"ALIA", "Adam", "Ali"}));

        // With a "contains" condition the ordering is written so that no index
        // drives it; the order stays the same.
        PatientSearch newestContaining{};
        // Every stored name contains an "a" in some case, so the condition drops nobody and the
        // expected list is the same as without it.
        newestContaining.nameContains = QStringLiteral("a");
        newestContaining.orderByCreationDateDescending = true;
        newestContaining.orderByNameAscending = true;
        QCOMPARE(names(dao()->find(&newestContaining), false),
                 (QStringList{"ALIA", "Adam", "Sara", "Mona", "Ali", "ali", "Khalid"}));
        PatientSearch numberByName{};
        // The digit occurs in a number of ALIA, Ali, Khalid, Mona and ali; the limit then keeps
        // the first three by name.
        numberByName.identificationCardOrTelephoneOrMobileContains = QStringLiteral("2");
        numberByName.orderByNameAscending = true;
        numberByName.limit = 3;
        QCOMPARE(names(dao()->find(&numberByName), false), (QStringList{"ALIA", "Ali", "Khalid"}));
    }

    void countOfPatients()
    {
        QCOMPARE(dao()->patientsCount(), 0);
        storeSearchPatients();
        // The number of rows in searchPatients.
        QCOMPARE(dao()->patientsCount(), 6);
    }

    // Saving a patient also saves its lists in the same call. The DAO sets the patient's key and a
    // key of its own on each item, and does so in the caller's objects, so they can be passed to
    // change() afterwards.
    void saveStoresTheProfileWithThePatientsKey()
    {
        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("Omar"));
        patient->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{makeMedicalProblem(1), makeMedicalProblem(2)};
        patient->medications = QList<std::shared_ptr<Medication>>{makeMedication(3)};
        patient->allergies = QList<std::shared_ptr<Allergy>>{makeAllergy(4)};
        // Ignored by save().
        patient->allergiesToRemove = QList<std::shared_ptr<Allergy>>{makeAllergy(9)};
        dao()->save(*patient);

        const QVariantList key{QVariant::fromValue(*patient->patientId)};
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM medical_problem WHERE patient_id = ?"), key), 2);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM medication WHERE patient_id = ?"), key), 1);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM allergy WHERE patient_id = ?"), key), 1);
        QCOMPARE(patient->medications->first()->patientId, patient->patientId);
        QVERIFY(patient->medications->first()->medicationId);
        QVERIFY(patient->medicalProblems->at(0)->medicalProblemId != patient->medicalProblems->at(1)->medicalProblemId);
    }

    void failingItemLeavesNothingStored_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("save") << false;
        QTest::newRow("change") << true;
    }

    void failingItemLeavesNothingStored()
    {
        QFETCH(bool, change);
        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("Omar"));
        // For a change the patient must exist first. The new note is set only after that save, so
        // if it is found in the table later, the failed change was not undone completely.
        if (change) {
            dao()->save(*patient);
            patient->notes = QStringLiteral("changed");
        }
        patient->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{makeMedicalProblem(1)};
        patient->medications = QList<std::shared_ptr<Medication>>{makeMedication(3)};
        // The blank type sits between two valid allergies, and the other lists are valid as well,
        // so a save that wrote items one by one without undoing them would leave rows behind.
        patient->allergies =
            QList<std::shared_ptr<Allergy>>{makeAllergy(4), makeAllergy(5, QStringLiteral("  ")), makeAllergy(6)};
        QCOMPARE(failureOf([&] { change ? dao()->change(*patient) : dao()->save(*patient); }),
                 QStringLiteral("ALLERGY_TYPE_REQUIRED"));
        // The patient stored before the failed change remains; a failed first save leaves none.
        QCOMPARE(m_database->rows(QStringLiteral("patient")), change ? 1 : 0);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient WHERE notes IS NOT NULL")), 0);
        QCOMPARE(m_database->rows(QStringLiteral("medical_problem")), 0);
        QCOMPARE(m_database->rows(QStringLiteral("medication")), 0);
        QCOMPARE(m_database->rows(QStringLiteral("allergy")), 0);
    }

    // What happens to an item depends on its key and its list: one that already has a key is
    // updated, one without is inserted, and one in the remove list is deleted. Simply leaving an
    // item out of the list is not what this test uses to delete it.
    void changeUpdatesInsertsAndRemoves()
    {
        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("Omar"));
        std::shared_ptr<Medication> kept = makeMedication(1);
        std::shared_ptr<Medication> removed = makeMedication(2);
        patient->medications = QList<std::shared_ptr<Medication>>{kept, removed};
        dao()->save(*patient);

        kept->notes = QStringLiteral("twice a day");
        std::shared_ptr<Medication> added = makeMedication(3);
        patient->medications = QList<std::shared_ptr<Medication>>{kept, added};
        patient->medicationsToRemove = QList<std::shared_ptr<Medication>>{removed};
        // Created after the first save, so its inserts are not counted with those of the change.
        StatementCounter counter(m_database->connection());
        dao()->change(*patient);

        QCOMPARE(m_database->rows(QStringLiteral("medication")), 2);
        QCOMPARE(added->patientId, patient->patientId);
        QVERIFY(added->medicationId);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM medication WHERE notes = 'twice a day'")), 1);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM medication WHERE medication_id = ?"),
                                    {QVariant::fromValue(*removed->medicationId)}),
                 0);
        // Row counts alone would look the same if the DAO deleted everything and inserted it
        // again. Exactly one statement of each kind shows that "kept" was updated in place.
        int updates = 0;
        int inserts = 0;
        int deletes = 0;
        for (const QString& statement : counter.statements()) {
            updates += statement.startsWith(QStringLiteral("UPDATE medication")) ? 1 : 0;
            inserts += statement.startsWith(QStringLiteral("INSERT INTO medication")) ? 1 : 0;
            deletes += statement.startsWith(QStringLiteral("DELETE FROM medication")) ? 1 : 0;
        }
        QCOMPARE(updates, 1);
        QCOMPARE(inserts, 1);
        QCOMPARE(deletes, 1);
    }

    // Another patient's items are neither removed nor taken over.
    void changeTouchesOnlyThePatientsOwnItems()
    {
        std::shared_ptr<Patient> owner = makePatient(QStringLiteral("Owner"));
        std::shared_ptr<Allergy> ownersAllergy = makeAllergy(1);
        std::shared_ptr<MedicalProblem> ownersProblem = makeMedicalProblem(2);
        owner->allergies = QList<std::shared_ptr<Allergy>>{ownersAllergy};
        owner->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{ownersProblem};
        dao()->save(*owner);

        std::shared_ptr<Patient> other = makePatient(QStringLiteral("Other"));
        dao()->save(*other);
        // The other patient's dialog holds copies of the owner's items, which
        // claim to be its own.
        auto claimedAllergy = std::make_shared<Allergy>(*ownersAllergy);
        // The copy keeps the key of the owner's allergy but names the other patient. Deleting by
        // item key alone, or believing the patient key in the item, would remove the owner's row.
        claimedAllergy->patientId = other->patientId;
        auto claimedProblem = std::make_shared<MedicalProblem>(*ownersProblem);
        claimedProblem->notes = QStringLiteral("taken over");
        other->allergiesToRemove = QList<std::shared_ptr<Allergy>>{claimedAllergy};
        other->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{claimedProblem};
        // The call must not throw: items that belong to somebody else are passed over, and the
        // rest of the change goes through.
        dao()->change(*other);

        const QVariantList ownerKey{QVariant::fromValue(*owner->patientId)};
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM allergy WHERE patient_id = ?"), ownerKey), 1);
        // The missing note proves that "taken over" was not written, and the patient key that the
        // row still belongs to its owner.
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM medical_problem WHERE patient_id = ? "
                                                   "AND notes IS NULL"),
                                    ownerKey),
                 1);

        // The owner removes its own.
        owner->allergiesToRemove = QList<std::shared_ptr<Allergy>>{ownersAllergy};
        dao()->change(*owner);
        QCOMPARE(m_database->rows(QStringLiteral("allergy")), 0);
    }

    void emptyListElementIsRefused()
    {
        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("Omar"));
        patient->medications = QList<std::shared_ptr<Medication>>{makeMedication(1), nullptr};
        // A null element is a mistake of the calling code and raises std::invalid_argument, not
        // one of the validation codes. The valid medication before it must not be stored either,
        // nor the patient.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dao()->save(*patient));
        QCOMPARE(m_database->rows(QStringLiteral("patient")), 0);
        QCOMPARE(m_database->rows(QStringLiteral("medication")), 0);
    }

    void profileListsComeOnlyWhenAskedFor()
    {
        std::shared_ptr<Patient> first = makePatient(QStringLiteral("First"));
        first->medications = QList<std::shared_ptr<Medication>>{makeMedication(1), makeMedication(2)};
        first->allergies = QList<std::shared_ptr<Allergy>>{makeAllergy(3)};
        dao()->save(*first);
        dao()->save(*makePatient(QStringLiteral("Second")));

        // Without a profile search the lists stay unset, which tells the caller that they were not
        // read, not that the patient has none.
        PatientSearch plain{};
        for (const std::shared_ptr<Patient>& patient : dao()->find(&plain)) {
            QVERIFY(!patient->medications);
            QVERIFY(!patient->medicalProblems);
            QVERIFY(!patient->allergies);
        }

        PatientSearch withMedications{};
        withMedications.orderByNameAscending = true;
        // An empty medication search is enough to ask for the list; it sets no restriction.
        withMedications.medicationSearch = std::make_shared<MedicationSearch>();
        const QList<std::shared_ptr<Patient>> found = dao()->find(&withMedications);
        QCOMPARE(names(found, false), (QStringList{"First", "Second"}));
        QCOMPARE(found.at(0)->medications->size(), 2);
        QCOMPARE(found.at(0)->medications->at(0)->patientId, first->patientId);
        // "Second" has no medications, but the list was asked for, so it is present and empty.
        // Code that reads the lists can tell this from the unset ones below.
        QVERIFY(found.at(1)->medications && found.at(1)->medications->isEmpty());
        QVERIFY(!found.at(0)->allergies);
        QVERIFY(!found.at(0)->medicalProblems);
    }

    // One query per asked list, whatever the number of patients, in chunks
    // of ids that fit a statement.
    void profileListsAreReadOneQueryPerList_data()
    {
        QTest::addColumn<int>("patients");
        QTest::addColumn<int>("queriesPerList");
        QTest::newRow("a few") << 40 << 1;
        // 1200 ids in two queries means a chunk holds at least 600 and fewer than 1200 ids. A
        // chunk size outside that range changes the expected number.
        QTest::newRow("more than a statement binds") << 1200 << 2;
    }

    void profileListsAreReadOneQueryPerList()
    {
        QFETCH(int, patients);
        QFETCH(int, queriesPerList);
        {
            // The rows are written by direct SQL in one transaction, which spares the 1200
            // patients a validated save each. The patient goes in before the items that refer to
            // it, and the same index serves as key for all three, so each patient gets exactly one
            // medication and one allergy.
            DatabaseTransaction transaction(m_database->connection());
            for (int index = 1; index <= patients; ++index) {
                m_database->execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (?, ?, 'Male')"),
                                    {QVariant::fromValue<qint64>(index), QStringLiteral("P%1").arg(index)});
                m_database->execute(QStringLiteral("INSERT INTO medication (medication_id, patient_id, "
                                                   "medication_preset_id) VALUES (?, ?, 1)"),
                                    {QVariant::fromValue<qint64>(index), QVariant::fromValue<qint64>(index)});
                m_database->execute(QStringLiteral("INSERT INTO allergy (allergy_id, patient_id, allergy_preset_id, "
                                                   "allergy_type) VALUES (?, ?, 1, 'Food')"),
                                    {QVariant::fromValue<qint64>(index), QVariant::fromValue<qint64>(index)});
            }
            transaction.commit();
        }
        PatientSearch search{};
        search.medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
        search.medicationSearch = std::make_shared<MedicationSearch>();
        search.allergySearch = std::make_shared<AllergySearch>();
        // Started after the rows are in, so that only the statements of find() are counted.
        StatementCounter counter(m_database->connection());
        const QList<std::shared_ptr<Patient>> found = dao()->find(&search);
        QCOMPARE(found.size(), patients);
        QCOMPARE(counter.selectsFrom(QStringLiteral("patient")), 1);
        QCOMPARE(counter.selectsFrom(QStringLiteral("medical_problem")), queriesPerList);
        QCOMPARE(counter.selectsFrom(QStringLiteral("medication")), queriesPerList);
        QCOMPARE(counter.selectsFrom(QStringLiteral("allergy")), queriesPerList);
        // One query for the patients plus those of the three lists: 4 for 40 patients, 7 for 1200.
        // This total also catches queries on tables that the lines above do not name.
        QCOMPARE(counter.selects(), 1 + 3 * queriesPerList);
        for (const std::shared_ptr<Patient>& patient : found) {
            QCOMPARE(patient->medications->size(), 1);
            QCOMPARE(patient->allergies->size(), 1);
            // No medical problems were inserted, yet the list is set because it was asked for.
            QVERIFY(patient->medicalProblems->isEmpty());
        }
    }

    // A profile search that restricts something joins its list; a patient
    // still comes back once.
    void restrictingProfileSearchJoinsTheList()
    {
        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("Omar"));
        // Three medications can turn into three joined rows for Omar, which find() has to bring
        // back to a single patient.
        patient->medications = QList<std::shared_ptr<Medication>>{makeMedication(1), makeMedication(2), makeMedication(3)};
        dao()->save(*patient);
        dao()->save(*makePatient(QStringLiteral("Zaid")));

        PatientSearch search{};
        search.medicationSearch = std::make_shared<MedicationSearch>();
        search.medicationSearch->patientId = 1;
        StatementCounter counter(m_database->connection());
        const QList<std::shared_ptr<Patient>> found = dao()->find(&search);
        // Zaid has no medication and is still expected: a left join keeps patients without a
        // match, so the restriction does not narrow down the patients.
        QCOMPARE(names(found), (QStringList{"Omar", "Zaid"}));
        QCOMPARE(counter.selectsFrom(QStringLiteral("patient")), 1);
        // The join is recognised by its exact text, so renaming the alias in the DAO's SQL breaks
        // this check.
        QVERIFY(counter.statements().filter(QStringLiteral("LEFT JOIN medication patientMedication")).size() == 1);
        for (const std::shared_ptr<Patient>& each : found)
            QCOMPARE(each->medications->size(), each->name == QStringLiteral("Omar") ? 3 : 0);
    }

    // The generic delete only: the schema's cascade removes the profile.
    void removeDeletesThePatient()
    {
        std::shared_ptr<Patient> patient = makePatient(QStringLiteral("Omar"));
        patient->allergies = QList<std::shared_ptr<Allergy>>{makeAllergy(1)};
        dao()->save(*patient);
        // The allergy is not put in allergiesToRemove, so its row can disappear only together with
        // the patient's.
        dao()->remove(*patient);
        QCOMPARE(m_database->rows(QStringLiteral("patient")), 0);
        QCOMPARE(m_database->rows(QStringLiteral("allergy")), 0);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDaoPatient)
#include "tst_dao_patient.moc"
