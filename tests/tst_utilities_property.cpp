/*
 * Checks how records are turned into tables of property texts and back, and how values are looked
 * up in a record by name or path. toProperties writes a record's own fields as texts, and
 * fromProperties builds a record of a described type from such a table; both accept marks that
 * give a field another key. The reading rows name a descriptor and a field, so one test body
 * serves several record types. Operations added with addRecordOperation answer to Utilities::value
 * just as fields do.
 */
#include "database/model/InvestigationFile.h"
#include "database/model/Patient.h"
#include "database/model/PatientFile.h"
#include "database/model/PatientVisit.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/search/MedicationSearch.h"
#include "database/search/PatientSearch.h"
#include "database/serialization/UtilitiesProperty.h"
#include "operation/LoginDetails.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

QDateTime local(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // The property texts carry no time zone and are read as local time, so the expected values
    // have to be local too.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::LocalTime);
}

// The value that fromProperties gives the field for the text, or the failure's message.
QVariant readField(const RecordDescriptor& type, const QString& field, const QString& text, QString* failure)
{
    try {
        // The table holds one entry only, so the rows that succeed also show that keys missing
        // from a table are accepted.
        const std::shared_ptr<Reflectable> record =
            Utilities::fromProperties({{field, text}}, type, PropertyMarks());
        // get gives an invalid QVariant for a field that is none, which is how a row tells a blank
        // text from a value.
        return type.field(field)->get(*record);
    } catch (const Utilities::PropertyConversionException& caught) {
        *failure = QString::fromUtf8(caught.what());
    }
    return QVariant();
}

} // namespace

class TestUtilitiesProperty : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textForms()
    {
        Settings settings;
        // The magnitude is 2^53 + 1, the first whole number a double cannot hold; a detour through
        // double would end in 2 instead of 3.
        settings.settingsId = -9007199254740993;
        settings.language = QStringLiteral(" English ");
        settings.automaticBackup = false;
        settings.durationBetweenBackupsInDays = 7;
        settings.lastBackupDate = local(2024, 3, 5, 7, 8, 9, 45);
        settings.synchronizationEnabled = true;
        const Utilities::PropertyTable table = Utilities::toProperties(settings);
        // Each field of the descriptor gets a key, whether it is set or not.
        QCOMPARE(table.size(), Settings::staticDescriptor().fields.size());
        QCOMPARE(table.value(QStringLiteral("settingsId")), QStringLiteral("-9007199254740993"));
        QCOMPARE(table.value(QStringLiteral("language")), QStringLiteral(" English "));
        QCOMPARE(table.value(QStringLiteral("automaticBackup")), QStringLiteral("false"));
        QCOMPARE(table.value(QStringLiteral("durationBetweenBackupsInDays")), QStringLiteral("7"));
        // Day and month have no leading zero, the parts of the time do, and the milliseconds take
        // three digits.
        QCOMPARE(table.value(QStringLiteral("lastBackupDate")), QStringLiteral("5/3/2024 07:08:09.045"));
        QCOMPARE(table.value(QStringLiteral("synchronizationEnabled")), QStringLiteral("true"));
        // Nothing set this flag, yet its text is "false", where an unset optional field has an
        // empty text.
        QCOMPARE(table.value(QStringLiteral("synchronizationWasEnabledBefore")), QStringLiteral("false"));
        // value() gives an empty text for a missing key too, so the presence of the key is checked
        // on its own.
        QVERIFY(table.contains(QStringLiteral("maximumNumberOfBackups")));
        QCOMPARE(table.value(QStringLiteral("maximumNumberOfBackups")), QString());

        // And back.
        const auto read = Utilities::fromProperties<Settings>(table);
        QCOMPARE(read->settingsId, settings.settingsId);
        QCOMPARE(read->language, settings.language);
        QCOMPARE(read->automaticBackup, settings.automaticBackup);
        QCOMPARE(read->lastBackupDate, settings.lastBackupDate);
        // The empty text is read back as none, not as 0, so the round trip keeps that difference.
        QCOMPARE(read->maximumNumberOfBackups, std::nullopt);
        QCOMPARE(read->synchronizationEnabled, true);
    }

    void floatingPointTexts_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        // At least one digit follows the point, as in 70.0. The value 0.001 is still written
        // plainly, while 0.0001 becomes 1.0E-4 and 12500000 becomes 1.25E7.
        QTest::newRow("plain") << 172.5f << "172.5";
        // As a float 0.1 is really about 0.100000001; the text is the shortest one that reads back
        // as the same float.
        QTest::newRow("shortest") << 0.1f << "0.1";
        QTest::newRow("whole") << 70.0f << "70.0";
        QTest::newRow("small") << 0.001f << "0.001";
        QTest::newRow("smaller") << 0.0001f << "1.0E-4";
        QTest::newRow("large") << 1.25e7f << "1.25E7";
        QTest::newRow("negative") << -3.5f << "-3.5";
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "NaN";
        QTest::newRow("infinity") << -std::numeric_limits<float>::infinity() << "-Infinity";
    }

    void floatingPointTexts()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        PatientVisit visit;
        visit.height = value;
        const Utilities::PropertyTable table = Utilities::toProperties(visit);
        QCOMPARE(table.value(QStringLiteral("height")), text);
        const std::optional<float> read = Utilities::fromProperties<PatientVisit>(table)->height;
        QVERIFY(read);
        // NaN is not equal to itself, so a correct round trip of it would fail a plain comparison.
        QVERIFY(std::isnan(value) ? std::isnan(*read) : *read == value);
    }

    void readingTexts_data()
    {
        QTest::addColumn<const RecordDescriptor*>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected"); // invalid: the field stays none
        QTest::addColumn<QString>("failure");   // the start of the failure's message, "" for none

        const RecordDescriptor* settings = &Settings::staticDescriptor();
        const RecordDescriptor* visit = &PatientVisit::staticDescriptor();
        QTest::newRow("integer") << settings << "maximumNumberOfBackups" << "7" << QVariant(7) << "";
        QTest::newRow("integer with plus") << settings << "maximumNumberOfBackups" << "+7" << QVariant(7) << "";
        QTest::newRow("negative integer") << settings << "maximumNumberOfBackups" << "-7" << QVariant(-7) << "";
        // Whole numbers are read more strictly than floats: this leading blank fails, while the
        // same text is accepted for height below.
        QTest::newRow("integer after a blank") << settings << "maximumNumberOfBackups" << " 7" << QVariant()
                                               << "The property";
        QTest::newRow("integer with a point") << settings << "maximumNumberOfBackups" << "7.0" << QVariant()
                                              << "The property";
        // 2147483648 is 2^31, one more than a signed 32 bit number holds; it must fail, not wrap
        // round to a negative value.
        QTest::newRow("integer beyond 32 bits") << settings << "maximumNumberOfBackups" << "2147483648" << QVariant()
                                                << "The property";
        QTest::newRow("long") << settings << "settingsId" << "9007199254740993"
                              << QVariant::fromValue(qint64(9007199254740993)) << "";
        // 2^63, one more than a signed 64 bit number holds.
        QTest::newRow("long beyond 64 bits") << settings << "settingsId" << "9223372036854775808" << QVariant()
                                             << "The property";
        QTest::newRow("float after a blank") << visit << "height" << " 7" << QVariant(7.0) << "";
        QTest::newRow("float scientific") << visit << "height" << "1.5E2 " << QVariant(150.0) << "";
        QTest::newRow("float words") << visit << "height" << "seven" << QVariant() << "The property";
        QTest::newRow("flag in capitals") << settings << "automaticBackup" << "TRUE" << QVariant(true) << "";
        // A word that is not "true" reads as false without a failure, where an unreadable number
        // does fail.
        QTest::newRow("flag yes") << settings << "automaticBackup" << "yes" << QVariant(false) << "";
        QTest::newRow("plain flag") << settings << "synchronizationEnabled" << "True" << QVariant(true) << "";
        QTest::newRow("text untrimmed") << settings << "language" << " Arabic " << QVariant(QStringLiteral(" Arabic "))
                                        << "";
        // A text of nothing but blanks becomes none, although blanks around a word are kept as in
        // the row above.
        QTest::newRow("blank text") << settings << "language" << " \t " << QVariant() << "";
        QTest::newRow("blank number") << settings << "maximumNumberOfBackups" << "  " << QVariant() << "";
        QTest::newRow("date") << settings << "lastBackupDate" << "5/3/2024 07:08:09.045"
                              << QVariant(local(2024, 3, 5, 7, 8, 9, 45)) << "";
        // Parts out of range carry over: 32 January is 1 February, and 25:00 on that day is 01:00
        // on 2 February.
        QTest::newRow("date carried over") << settings << "lastBackupDate" << "32/1/2024 25:00:00.000"
                                           << QVariant(local(2024, 2, 2, 1, 0, 0, 0)) << "";
        // Month 13 of 2023 is January 2024, and day 0 of it is 31 December 2023. 60 seconds make
        // one minute and 1000 milliseconds one second, which gives 00:01:01.
        QTest::newRow("month carried over") << settings << "lastBackupDate" << "0/13/2023 00:00:60.1000"
                                            << QVariant(local(2023, 12, 31, 0, 1, 1, 0)) << "";
        QTest::newRow("date in another form") << settings << "lastBackupDate" << "2024-03-05" << QVariant()
                                              << "The property";
        QTest::newRow("bytes") << &InvestigationFile::staticDescriptor() << "file" << "abc" << QVariant()
                               << "Unsupported field type QByteArray";
    }

    void readingTexts()
    {
        QFETCH(const RecordDescriptor*, type);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, failure);
        QString failed;
        const QVariant read = readField(*type, field, text, &failed);
        // The rows hold just the start of the message. A row that expects a failure has no value
        // to compare, so the test ends here.
        if (!failure.isEmpty()) {
            QVERIFY2(failed.startsWith(failure), qPrintable(failed));
            return;
        }
        // An unexpected failure is shown by its message here, before the values are compared.
        QCOMPARE(failed, QString());
        QCOMPARE(read, expected);
    }

    void unsupportedValues()
    {
        InvestigationFile file;
        // A type without a text form does no harm while the field is none; the exception comes
        // once it holds a value.
        QCOMPARE(Utilities::toProperties(file).value(QStringLiteral("file")), QString());
        file.file = QByteArray("x");
        QVERIFY_THROWS_EXCEPTION(Utilities::PropertyConversionException, Utilities::toProperties(file));
        // The macro above checks the type of the exception only, so the call is repeated to read
        // its message.
        try {
            Utilities::toProperties(file);
        } catch (const Utilities::PropertyConversionException& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Unsupported field type QByteArray"));
        }
    }

    void marksNameTheKeys()
    {
        LoginDetails details;
        details.username = QStringLiteral("sami");
        // Comparing the whole table also catches a key too many; the unset password is there with
        // an empty text.
        QCOMPARE(Utilities::toProperties(details),
                 (Utilities::PropertyTable{{QStringLiteral("username"), QStringLiteral("sami")},
                                           {QStringLiteral("password"), QString()}}));
        const PropertyMarks renamed{{QStringLiteral("username"), QStringLiteral("user.name")}};
        const Utilities::PropertyTable table = Utilities::toProperties(details, renamed);
        QCOMPARE(table.value(QStringLiteral("user.name")), QStringLiteral("sami"));
        // The mark replaces the field's name as key; it does not add a second one.
        QVERIFY(!table.contains(QStringLiteral("username")));
        // Reading takes the same marks as writing, because the table now says user.name where the
        // field is called username.
        const auto read = std::dynamic_pointer_cast<LoginDetails>(
            Utilities::fromProperties(table, LoginDetails::staticDescriptor(), renamed));
        QCOMPARE(read->username, std::optional<QString>(QStringLiteral("sami")));
    }

    // The common criteria belong to the base type, not to the search type.
    void onlyTheTypesOwnFields()
    {
        MedicationSearch search;
        search.limit = 5;
        search.patientId = 3;
        // limit is set to 5 above but is missing here, as toProperties leaves out inherited
        // fields.
        QCOMPARE(Utilities::toProperties(search),
                 (Utilities::PropertyTable{{QStringLiteral("patientId"), QStringLiteral("3")}}));
        // A lookup by name does not reach the inherited field either and gives none instead of 5.
        QCOMPARE(Utilities::value(search, QStringLiteral("limit")), QVariant());
    }

    void hasProperty()
    {
        QVERIFY(!Utilities::hasProperty(nullptr));
        // This object is filled step by step, and each answer covers all that was set before it: a
        // false flag, a blank text, a limit and a list of ids still count as nothing.
        PatientSearch search{};
        QVERIFY(!Utilities::hasProperty(&search));
        search.orderByNameAscending = false;
        QVERIFY(!Utilities::hasProperty(&search));
        search.name = QStringLiteral("   ");
        QVERIFY(!Utilities::hasProperty(&search));
        search.limit = 10; // inherited: not counted
        search.idsNotIn = QList<qint64>{1};
        QVERIFY(!Utilities::hasProperty(&search));
        // Zero is a value: a number that is set counts, unlike a flag that is false.
        search.patientId = 0;
        QVERIFY(Utilities::hasProperty(&search));

        // New objects from here on, since patientId alone already makes the first one count.
        PatientSearch flag{};
        flag.orderByCreationDateDescending = true;
        QVERIFY(Utilities::hasProperty(&flag));
        PatientSearch nested{};
        // The nested search counts by being there, although none of its own fields is set.
        nested.medicationSearch = std::make_shared<MedicationSearch>();
        QVERIFY(Utilities::hasProperty(&nested));
        PatientSearch text{};
        text.city = QStringLiteral(" x ");
        QVERIFY(Utilities::hasProperty(&text));
    }

    void valueByNameAndPath()
    {
        PatientVisit visit;
        visit.notes = QStringLiteral("Follow-up");
        QCOMPARE(Utilities::value(visit, QStringLiteral("notes")), QVariant(QStringLiteral("Follow-up")));
        // A known field without a value gives none, but a path that has to pass through a record
        // that is none throws, as the next line shows.
        QCOMPARE(Utilities::value(visit, QStringLiteral("temperature")), QVariant());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Utilities::value(visit, QStringLiteral("patient.name")));

        visit.patient = std::make_shared<Patient>();
        visit.patient->name = QStringLiteral("Layla");
        visit.patient->patientId = 4;
        QCOMPARE(Utilities::value(visit, QStringLiteral("patient.name")), QVariant(QStringLiteral("Layla")));
        // Neither displayName nor id was assigned; they are answered from the name and the
        // patientId set above.
        QCOMPARE(Utilities::value(visit, QStringLiteral("patient.displayName")), QVariant(QStringLiteral("Layla")));
        QCOMPARE(Utilities::value(visit, QStringLiteral("patient.id")), QVariant(qint64(4)));
        // Without a city the city's display is the empty text.
        QCOMPARE(Utilities::value(visit, QStringLiteral("patient.cityDisplayName")), QVariant(QString()));

        // Found nowhere: none, described on standard error.
        QCOMPARE(Utilities::value(visit, QStringLiteral("bogus")), QVariant());
        // An unknown first step gives none and does not throw, unlike the known but unset patient
        // above.
        QCOMPARE(Utilities::value(visit, QStringLiteral("bogus.name")), QVariant());
        // notes holds a text, not a record, so a path cannot go further from it.
        QCOMPARE(Utilities::value(visit, QStringLiteral("notes.size")), QVariant());
        QCOMPARE(Utilities::value(visit, QStringLiteral("patient.bogus")), QVariant());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Utilities::value(nullptr, QStringLiteral("notes")));
    }

    void namedOperations()
    {
        Preset preset;
        preset.name = QStringLiteral("Beirut");
        QCOMPARE(Utilities::value(preset, QStringLiteral("displayName")), QVariant(QStringLiteral("Beirut")));

        PatientFile file;
        file.fileTitle = QStringLiteral("Referral");
        // An operation is found under its full name and also without the leading "get".
        QCOMPARE(Utilities::value(file, QStringLiteral("getPatientFileTitle")), QVariant(QStringLiteral("Referral")));
        QCOMPARE(Utilities::value(file, QStringLiteral("patientFileTitle")), QVariant(QStringLiteral("Referral")));

        // This has to come before addRecordOperation below, after which the name is known.
        QCOMPARE(Utilities::value(preset, QStringLiteral("shout")), QVariant());
        Utilities::addRecordOperation(Preset::staticDescriptor(), QStringLiteral("shout"), [](const Reflectable& record) {
            // The cast relies on the operation being registered under Preset's descriptor; it must
            // not be added for another type.
            return QVariant(static_cast<const Preset&>(record).name.value_or(QString()).toUpper());
        });
        QCOMPARE(Utilities::value(preset, QStringLiteral("shout")), QVariant(QStringLiteral("BEIRUT")));
        Utilities::addRecordOperation(Preset::staticDescriptor(), QStringLiteral("failing"), [](const Reflectable&) -> QVariant {
            throw std::runtime_error("no");
        });
        // An exception thrown inside an operation does not reach the caller; the value is none.
        QCOMPARE(Utilities::value(preset, QStringLiteral("failing")), QVariant());
    }
};

QTEST_GUILESS_MAIN(TestUtilitiesProperty)
#include "tst_utilities_property.moc"
