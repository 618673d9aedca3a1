/*
 * Tests the Patient record: its field descriptor, its validation, the city name it shows, and how
 * it copies and compares. Small helpers build presets, dates and patients; the validation table
 * hands such patients, one row at a time, to RecordChecks::failureOf, which yields the failure's
 * key or an empty text. The loaded cities are shared state in ApplicationState, so init stores a
 * new list with Cairo (1) and Giza (2) before each test, and the city tests may extend, replace or
 * drop it.
 */
#include "RecordChecks.h"

#include "bean/ApplicationState.h"
#include "database/model/Patient.h"
#include "database/model/Preset.h"

#include <QTest>

namespace {

std::shared_ptr<Preset> city(qint64 id, const QString& name)
{
    auto result = std::make_shared<Preset>();
    result->presetId = id;
    result->presetType = QStringLiteral("City");
    result->name = name;
    return result;
}

// The list travels as a shared pointer, so a city appended through ApplicationState::cities()
// reaches later lookups without storing the list again.
std::shared_ptr<PresetList> cities(std::initializer_list<std::shared_ptr<Preset>> entries)
{
    return std::make_shared<PresetList>(entries);
}

// No time zone is given, so Qt takes midnight in local time, the same kind of value that
// minimumAllowedDate() has to return.
QDateTime localDate(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

// Arguments left out stay nullopt, which is not the same as an empty text. The return type is the
// base pointer because the "record" column is declared with exactly that type, and QFETCH insists
// on a match.
std::shared_ptr<AbstractModel> patient(std::optional<QString> gender, std::optional<QString> email = {},
                                       std::optional<QDateTime> birthDate = {})
{
    auto record = std::make_shared<Patient>();
    record->gender = gender;
    record->email = email;
    record->birthDate = birthDate;
    return record;
}

const QString male = QStringLiteral("Male");

} // namespace

class TestRecordPatient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so a test that leaves the
    // cities at nullptr does not disturb the next one.
    void init()
    {
        ApplicationState::cities(cities({city(1, QStringLiteral("Cairo")), city(2, QStringLiteral("Giza"))}));
    }

    void descriptor()
    {
        // The second entry is the column name; nullptr marks fields that travel in JSON but have
        // no column, such as the profile lists and the city's display name.
        RecordChecks::compareFields(Patient::staticDescriptor(), {
            {"patientId", "patient_id", InJson | IsKey},
            {"name", "name", InJson},
            {"telephone", "telephone", InJson},
            {"mobile", "mobile", InJson},
            {"gender", "gender", InJson},
            {"identificationCard", "identification_card", InJson},
            {"email", "email", InJson},
            {"cityPresetId", "city_preset_id", InJson},
            {"address", "address", InJson},
            {"birthDate", "birth_date", InJson},
            {"maritalStatus", "marital_status", InJson},
            {"notes", "notes", InJson},
            {"creationDate", "creation_date", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"medicalProblems", nullptr, InJson},
            {"medications", nullptr, InJson},
            {"allergies", nullptr, InJson},
            {"medicalProblemsToRemove", nullptr, InJson},
            {"medicationsToRemove", nullptr, InJson},
            {"allergiesToRemove", nullptr, InJson},
            {"cityPresetDisplayName", nullptr, InJson},
        });
        QCOMPARE(Patient::staticDescriptor().table, QStringLiteral("patient"));
        RecordChecks::compareMembersIndependent(Patient::staticDescriptor());
        const RecordDescriptor& descriptor = Patient::staticDescriptor();
        // Compares addresses: child() has to return the one static descriptor of the item type,
        // not an equal copy.
        QCOMPARE(descriptor.field(QStringLiteral("medicalProblems"))->child(), &MedicalProblem::staticDescriptor());
        QCOMPARE(descriptor.field(QStringLiteral("medicationsToRemove"))->child(), &Medication::staticDescriptor());
        QCOMPARE(descriptor.field(QStringLiteral("allergies"))->child(), &Allergy::staticDescriptor());
    }

    void minimumAllowedDate()
    {
        QCOMPARE(Patient::minimumAllowedDate(), localDate(1894, 3, 2));
        QCOMPARE(Patient::minimumAllowedDate().timeSpec(), Qt::LocalTime);
    }

    // The rows also fix the order of the checks: gender, then e-mail, then birth date. Only the
    // first failure is reported, so a row with several bad values expects the earliest one.
    void validation_data()
    {
        QTest::addColumn<std::shared_ptr<AbstractModel>>("record");
        QTest::addColumn<QString>("failure");

        QTest::newRow("nothing set") << patient({}) << "genderRequired";
        QTest::newRow("no gender, bad e-mail and birth date")
            << patient({}, QStringLiteral("nobody"), localDate(1800, 1, 1)) << "genderRequired";
        QTest::newRow("blank gender") << patient(QStringLiteral(" ")) << "genderRequired";
        QTest::newRow("gender only, no name") << patient(male) << "";
        // Blank text is cleared to nullopt before the checks, so it counts as no e-mail instead of
        // a malformed one. For the same reason a gender of one blank counts as missing.
        QTest::newRow("e-mail of blanks") << patient(male, QStringLiteral("   ")) << "";
        QTest::newRow("e-mail without at sign") << patient(male, QStringLiteral("ann.example.com")) << "emailNotValid";
        QTest::newRow("e-mail in a local domain") << patient(male, QStringLiteral("ann@localhost")) << "emailNotValid";
        QTest::newRow("valid e-mail") << patient(male, QStringLiteral("ann@example.com")) << "";
        QTest::newRow("bad e-mail before bad birth date")
            << patient(male, QStringLiteral("ann@"), localDate(1894, 3, 1)) << "emailNotValid";
        QTest::newRow("born 1 March 1894") << patient(male, {}, localDate(1894, 3, 1)) << "birthDateNotValid";
        // One millisecond before the limit is 1 March 1894, 23:59:59.999. Together with the row
        // for 2 March this shows that the lower limit itself is allowed.
        QTest::newRow("born a millisecond too early")
            << patient(male, {}, localDate(1894, 3, 2).addMSecs(-1)) << "birthDateNotValid";
        QTest::newRow("born 2 March 1894") << patient(male, {}, localDate(1894, 3, 2)) << "";
        // There is no upper limit: a birth date five years ahead passes.
        QTest::newRow("born in the future") << patient(male, {}, QDateTime::currentDateTime().addYears(5)) << "";
    }

    void validation()
    {
        QFETCH(std::shared_ptr<AbstractModel>, record);
        QFETCH(QString, failure);
        QCOMPARE(RecordChecks::failureOf(*record), failure);
    }

    // Validation changes the record: texts that are empty or only white space become nullopt,
    // while a text with content keeps its outer blanks.
    void validationClearsBlankTexts()
    {
        Patient record;
        record.gender = male;
        record.email = QStringLiteral(" \t");
        record.telephone = QString();
        record.cityPresetDisplayName = QStringLiteral("  ");
        record.name = QStringLiteral(" Ann ");
        QCOMPARE(RecordChecks::failureOf(record), QString());
        QVERIFY(!record.email);
        QVERIFY(!record.telephone);
        QVERIFY(!record.cityPresetDisplayName);
        QCOMPARE(record.name, QStringLiteral(" Ann "));

        // Without a gender the validation fails, yet the notes are cleared, so the clearing has to
        // come before the first check.
        Patient failing;
        failing.notes = QStringLiteral("\n");
        QCOMPARE(RecordChecks::failureOf(failing), QStringLiteral("genderRequired"));
        QVERIFY(!failing.notes);
    }

    void newPatientIsEmpty()
    {
        // An unset member has to read as an invalid QVariant; a default such as 0 or an empty text
        // would fail here.
        const Patient record;
        const RecordDescriptor& descriptor = Patient::staticDescriptor();
        for (const FieldDescriptor& field : descriptor.fields)
            QVERIFY2(!field.get(record).isValid(), qPrintable(field.name));
    }

    void displayNameIsTheNameAsStored()
    {
        Patient record;
        QVERIFY(!record.displayName());
        record.name = QStringLiteral("  Ann  Lee ");
        QCOMPARE(record.displayName(), QStringLiteral("  Ann  Lee "));
        QCOMPARE(record.toString(), QStringLiteral("  Ann  Lee "));
    }

    // Two kinds of "no name" are kept apart: without a city id the result is an empty text, while
    // an id that is not in the loaded list gives nullopt.
    void cityDisplayName()
    {
        Patient record;
        QCOMPARE(record.cityDisplayName(), std::optional<QString>(QString()));

        record.cityPresetId = 3;
        QVERIFY(!record.cityDisplayName());
        QVERIFY(!record.cityPresetDisplayName);
        // The failed lookup above must not be remembered, so city 3 is found as soon as the list
        // contains it. The name found is then stored in cityPresetDisplayName.
        ApplicationState::cities()->append(city(3, QStringLiteral("Alexandria")));
        QCOMPARE(record.cityDisplayName(), QStringLiteral("Alexandria"));
        QCOMPARE(record.cityPresetDisplayName, QStringLiteral("Alexandria"));

        // The stored name wins over the list: city 3 is now called Iskandariya, but the record
        // goes on showing Alexandria until its id changes.
        ApplicationState::cities(cities({city(3, QStringLiteral("Iskandariya"))}));
        QCOMPARE(record.cityDisplayName(), QStringLiteral("Alexandria"));

        ApplicationState::cities(nullptr);
        Patient unloaded;
        unloaded.cityPresetId = 1;
        QVERIFY(!unloaded.cityDisplayName());
    }

    void changedCityDropsTheFormerName()
    {
        Patient record;
        record.cityPresetId = 1;
        QCOMPARE(record.cityDisplayName(), QStringLiteral("Cairo"));
        record.cityPresetId = 2;
        QCOMPARE(record.cityDisplayName(), QStringLiteral("Giza"));
        // Id 8 is not in the list, so the result must be nullopt and not Giza left over from id 2.
        record.cityPresetId = 8;
        QVERIFY(!record.cityDisplayName());
        record.cityPresetId.reset();
        QCOMPARE(record.cityDisplayName(), std::optional<QString>(QString()));

        // A name that came with the record (a JSON body) is not shown for another city.
        Patient received;
        const RecordDescriptor& descriptor = Patient::staticDescriptor();
        // City 40 is not in the loaded list, so "Luxor" can only come from the value set on the
        // record.
        descriptor.field(QStringLiteral("cityPresetId"))->set(received, QVariant::fromValue(qint64(40)));
        descriptor.field(QStringLiteral("cityPresetDisplayName"))->set(received, QStringLiteral("Luxor"));
        QCOMPARE(received.cityDisplayName(), QStringLiteral("Luxor"));
        received.cityPresetId = 1;
        QVERIFY(!descriptor.field(QStringLiteral("cityPresetDisplayName"))->get(received).isValid());
        QCOMPARE(received.cityDisplayName(), QStringLiteral("Cairo"));
    }

    // Copying a patient copies the pointers, so both records share the same problem object. An
    // empty list also stays distinct from a list that was never set.
    void profileListsKeepIdentity()
    {
        Patient record;
        auto problem = std::make_shared<MedicalProblem>();
        record.medicalProblems = QList<std::shared_ptr<MedicalProblem>>{problem};
        record.medicalProblemsToRemove = QList<std::shared_ptr<MedicalProblem>>{};
        Patient copy = record;
        QCOMPARE(copy.medicalProblems->first(), problem);
        QVERIFY(copy.medicalProblemsToRemove);
        QVERIFY(copy.medicalProblemsToRemove->isEmpty());
        QVERIFY(!copy.medications);
    }

    // Equality rests on the id, not on the contents: Ann and Bob are equal because both have id 7.
    // Equal records must hash alike, or QHash and QSet would miss them.
    void equality()
    {
        Patient first;
        first.patientId = 7;
        first.name = QStringLiteral("Ann");
        Patient second;
        second.patientId = 7;
        second.name = QStringLiteral("Bob");
        QVERIFY(first.equals(second));
        QCOMPARE(qHash(first), qHash(second));
    }
};

// The tests need no window, so this main creates only a QCoreApplication. The moc include has to
// follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecordPatient)
#include "tst_record_patient.moc"
