/*
 * Checks the helpers that work on whole records: clearing blank texts, copying one record onto
 * another, and passing over lists that were not loaded. Searches, models and settings all go
 * through the same functions, by reference or by pointer. What a null object leads to depends on
 * the helper: copyFields throws, the others do nothing.
 */
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Settings.h"
#include "database/search/PresetSearch.h"
#include "database/serialization/UtilitiesReflection.h"

#include <QTest>

#include <memory>
#include <stdexcept>

class TestUtilitiesReflection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blankTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("three blanks") << "   " << true;
        QTest::newRow("tab and line break") << "\t\n" << true;
        // Control characters count as blanks here, which QString::trimmed would not strip.
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f ") << true;
        QTest::newRow("one letter") << "a" << false;
        QTest::newRow("blanks around a word are kept") << " ab " << false;
        // QString::trimmed would strip U+00A0, so it cannot stand in for the rule tested here.
        QTest::newRow("no-break space is text") << QStringLiteral("\u00a0") << false;
    }

    void blankTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, cleared);
        PresetSearch search;
        search.name = text;
        // The other fields are filled to show that clearing the name leaves a padded text, numbers
        // and a flag as they were.
        search.nameContains = QStringLiteral(" ab ");
        search.presetId = 3;
        search.fromId = 4;
        search.orderById = true;
        Utilities::nullEmptyStrings(search);
        QCOMPARE(!search.name.has_value(), cleared);
        if (!cleared)
            QCOMPARE(*search.name, text);
        QCOMPARE(*search.nameContains, QStringLiteral(" ab "));
        QCOMPARE(search.presetId, std::optional<qint64>(3));
        QCOMPARE(search.fromId, std::optional<qint64>(4));
        QVERIFY(search.orderById);
    }

    void everyRecordIsCleared()
    {
        Patient patient;
        patient.name = QStringLiteral("  ");
        patient.notes = QStringLiteral("kept ");
        // This value belongs to the type, not to the object, and has to outlast the clearing.
        const QDateTime minimum = Patient::minimumAllowedDate();
        Utilities::nullEmptyStrings(&patient);
        QVERIFY(!patient.name);
        QCOMPARE(*patient.notes, QStringLiteral("kept "));
        QCOMPARE(Patient::minimumAllowedDate(), minimum);

        Settings settings;
        settings.mainComputerAddress = QStringLiteral(" ");
        Utilities::nullEmptyStrings(settings);
        QVERIFY(!settings.mainComputerAddress);
    }

    void noObjectReturnsNormally()
    {
        // Coming back without an exception is the whole check.
        Utilities::nullEmptyStrings(nullptr);
    }

    void copyFieldsCopiesEveryField()
    {
        Settings source;
        source.settingsId = 9;
        source.language = QStringLiteral("Arabic");
        source.automaticBackup = true;
        source.durationBetweenBackupsInDays = 3;
        source.backupLocation = QStringLiteral("backups");
        source.synchronizationEnabled = true;
        source.lastBackupDate = QDateTime::fromMSecsSinceEpoch(5000);
        source.mainComputerAddress = QStringLiteral("10.0.0.2");
        Settings target;
        target.maximumNumberOfBackups = 8; // none in the source: cleared
        Utilities::copyFields(source, target);
        // Going through the descriptor covers fields that are added to Settings later, without a
        // change here.
        for (const FieldDescriptor& field : Settings::staticDescriptor().fields)
            QCOMPARE(field.get(target), field.get(source));
        QVERIFY(!target.maximumNumberOfBackups);

        // Child records are shared, not duplicated.
        PatientVisit visit;
        visit.complaints = QList<std::shared_ptr<Complaint>>{std::make_shared<Complaint>()};
        visit.patient = std::make_shared<Patient>();
        PatientVisit copy;
        Utilities::copyFields(visit, copy);
        // Comparing the shared pointers compares identity, so a change made to a child through the
        // copy shows in the source too.
        QCOMPARE(copy.complaints->constFirst(), visit.complaints->constFirst());
        QCOMPARE(copy.patient, visit.patient);
    }

    void copyFieldsNeedsTwoObjectsOfOneType()
    {
        Settings settings;
        Patient patient;
        // A different type or a missing object on either side throws instead of copying a part.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Utilities::copyFields(settings, patient));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Utilities::copyFields(nullptr, &settings));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Utilities::copyFields(&settings, nullptr));
    }

    void unloadedListsStayNone()
    {
        auto complaint = std::make_shared<Complaint>();
        complaint->notes = QStringLiteral("kept");
        auto visit = std::make_shared<PatientVisit>();
        visit->complaints = QList<std::shared_ptr<Complaint>>{complaint};
        Utilities::removeUninitializedCollections(visit.get());
        QVERIFY(visit->complaints);
        QCOMPARE(visit->complaints->constFirst(), complaint);
        // Lists and records that were none stay none; they are not turned into empty ones.
        QVERIFY(!visit->diagnoses);
        QVERIFY(!visit->patient);

        // A null element in the list is passed over, and the visit beside it keeps its complaint.
        const QList<std::shared_ptr<PatientVisit>> visits = {visit, nullptr};
        Utilities::removeUninitializedCollections(&visits);
        QCOMPARE(visit->complaints->size(), 1);
        // The casts state whether the form for a record or the form for a list gets the null
        // pointer.
        Utilities::removeUninitializedCollections(static_cast<AbstractModel*>(nullptr));
        Utilities::removeUninitializedCollections(static_cast<const QList<std::shared_ptr<PatientVisit>>*>(nullptr));
    }
};

QTEST_GUILESS_MAIN(TestUtilitiesReflection)
#include "tst_utilities_reflection.moc"
