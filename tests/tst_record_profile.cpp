/*
 * Checks the profile records for medical problems, medications and allergies: field descriptors,
 * validation, names looked up in cached presets, date texts and equality. Qt Test calls init
 * before a test function and again before a data row, which refills the preset caches and the
 * language in ApplicationState, so a test may replace or drop a cache without disturbing the next.
 * The validation table passes records as base pointers and expects a failure key, or empty text
 * where the record is accepted. The name tests change the preset id or the cache between calls of
 * displayName to show when a name is kept and when it is looked up again.
 */
#include "RecordChecks.h"

#include "bean/ApplicationState.h"
#include "database/model/Allergy.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"

#include <QTest>

namespace {

using RecordChecks::preset;
using RecordChecks::presets;

// Returns a base pointer because the validation table has one column type for the three kinds of
// record. An id of {} leaves the preset unset, which differs from an id that no cache knows.
std::shared_ptr<AbstractModel> medicalProblem(std::optional<qint64> presetId, std::optional<QString> notes = {})
{
    auto record = std::make_shared<MedicalProblem>();
    record->medicalProblemPresetId = presetId;
    record->notes = notes;
    return record;
}

std::shared_ptr<AbstractModel> medication(std::optional<qint64> presetId, std::optional<QString> notes = {})
{
    auto record = std::make_shared<Medication>();
    record->medicationPresetId = presetId;
    record->notes = notes;
    return record;
}

// The type comes before the notes and has no default, so a row has to say whether it is missing
// ({}), blank or worded.
std::shared_ptr<AbstractModel> allergy(std::optional<qint64> presetId, std::optional<QString> type,
                                       std::optional<QString> notes = {})
{
    auto record = std::make_shared<Allergy>();
    record->allergyPresetId = presetId;
    record->allergyType = type;
    record->notes = notes;
    return record;
}

// Replaces the whole settings object instead of changing the current one, so a language set by one
// test is gone once init calls this again.
void useLanguage(const QString& language)
{
    auto settings = std::make_shared<Settings>();
    settings->language = language;
    ApplicationState::settings(settings);
}

const QString food = QStringLiteral("Food");

} // namespace

class TestRecordProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Id 1 is in the three caches under three different names, so a lookup in the wrong cache
    // shows up as a wrong name. Id 2 is left out of the medicines on purpose: a medication with
    // that id must find nothing, although a medical problem has it.
    void init()
    {
        useLanguage(QStringLiteral("English"));
        ApplicationState::medicalProblems(presets({preset(1, QStringLiteral("Diabetes")),
                                                   preset(2, QStringLiteral("Asthma"))}));
        ApplicationState::medicines(presets({preset(1, QStringLiteral("Insulin")),
                                             preset(3, QStringLiteral("Salbutamol"))}));
        ApplicationState::allergies(presets({preset(1, QStringLiteral("Peanuts"))}));
    }

    void descriptors()
    {
        // A row gives the member name, the column name and the flags. The preset name has nullptr
        // for its column: it travels in JSON but has no column in the table, since it is derived
        // from the preset id.
        RecordChecks::compareFields(MedicalProblem::staticDescriptor(), {
            {"medicalProblemId", "medical_problem_id", InJson | IsKey},
            {"patientId", "patient_id", InJson},
            {"medicalProblemPresetId", "medical_problem_preset_id", InJson},
            {"startDate", "start_date", InJson},
            {"endDate", "end_date", InJson},
            {"notes", "notes", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"medicalProblemPresetName", nullptr, InJson},
        });
        RecordChecks::compareFields(Medication::staticDescriptor(), {
            {"medicationId", "medication_id", InJson | IsKey},
            {"patientId", "patient_id", InJson},
            {"medicationPresetId", "medication_preset_id", InJson},
            {"startDate", "start_date", InJson},
            {"endDate", "end_date", InJson},
            {"notes", "notes", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"medicationPresetName", nullptr, InJson},
        });
        RecordChecks::compareFields(Allergy::staticDescriptor(), {
            {"allergyId", "allergy_id", InJson | IsKey},
            {"patientId", "patient_id", InJson},
            {"allergyType", "allergy_type", InJson},
            {"allergyPresetId", "allergy_preset_id", InJson},
            {"startDate", "start_date", InJson},
            {"endDate", "end_date", InJson},
            {"notes", "notes", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"allergyPresetName", nullptr, InJson},
        });
        QCOMPARE(MedicalProblem::staticDescriptor().table, QStringLiteral("medical_problem"));
        QCOMPARE(Medication::staticDescriptor().table, QStringLiteral("medication"));
        QCOMPARE(Allergy::staticDescriptor().table, QStringLiteral("allergy"));
        RecordChecks::compareMembersIndependent(MedicalProblem::staticDescriptor());
        RecordChecks::compareMembersIndependent(Medication::staticDescriptor());
        RecordChecks::compareMembersIndependent(Allergy::staticDescriptor());
    }

    // Qt Test builds these rows once, before init runs for the first of them, so a row must not
    // depend on the caches that init fills.
    void validation_data()
    {
        QTest::addColumn<std::shared_ptr<AbstractModel>>("record");
        QTest::addColumn<QString>("failure");

        // The braces give an empty optional, not id 0.
        QTest::newRow("medical problem without preset") << medicalProblem({}) << "medicalProblemRequired";
        QTest::newRow("medical problem with preset") << medicalProblem(1) << "";
        QTest::newRow("medical problem, blank note") << medicalProblem(1, QStringLiteral(" \r\n ")) << "";
        // Id 99 is in no cache and still passes: validation asks whether an id is present, not
        // whether its preset is known.
        QTest::newRow("medical problem preset not cached") << medicalProblem(99) << "";
        QTest::newRow("medication without preset") << medication({}, QStringLiteral("x")) << "medicationRequired";
        QTest::newRow("medication with preset") << medication(3) << "";
        // With both parts missing the preset is reported, so its check has to come before the one
        // for the type.
        QTest::newRow("allergy without preset or type") << allergy({}, {}) << "allergyRequired";
        QTest::newRow("allergy without preset") << allergy({}, food) << "allergyRequired";
        QTest::newRow("allergy without type") << allergy(1, {}) << "allergyTypeRequired";
        // A type made only of blanks counts as missing, while the next row shows that other
        // wording is accepted without a comparison to known types.
        QTest::newRow("allergy type of blanks") << allergy(1, QStringLiteral("   ")) << "allergyTypeRequired";
        QTest::newRow("allergy type not a constant") << allergy(1, QStringLiteral("Anything")) << "";
        QTest::newRow("allergy complete") << allergy(1, food, QStringLiteral("\t")) << "";
        {
            // Built by hand because the medication helper takes no dates. The end, 1 May 2019,
            // lies a year before the start, 1 May 2020, and validation accepts it: the order of
            // the two dates is not checked.
            auto reversed = std::make_shared<Medication>();
            reversed->medicationPresetId = 3;
            reversed->startDate = QDateTime(QDate(2020, 5, 1), QTime(0, 0));
            reversed->endDate = QDateTime(QDate(2019, 5, 1), QTime(0, 0));
            // The conversion is needed because Qt Test matches the type of a value with its column
            // exactly, and a shared pointer to Medication is another type.
            QTest::newRow("end date before start date") << std::shared_ptr<AbstractModel>(reversed) << "";
        }
    }

    void validation()
    {
        QFETCH(std::shared_ptr<AbstractModel>, record);
        QFETCH(QString, failure);
        QCOMPARE(RecordChecks::failureOf(*record), failure);
    }

    // Validation also writes to the record: texts made only of blanks become unset. This has to
    // happen even when the result is a failure, so the three texts are checked after the type was
    // refused.
    void validationClearsBlankTexts()
    {
        Allergy blankType;
        blankType.allergyPresetId = 1;
        blankType.allergyType = QStringLiteral("   ");
        blankType.notes = QStringLiteral(" \n ");
        blankType.allergyPresetName = QStringLiteral(" ");
        QCOMPARE(RecordChecks::failureOf(blankType), QStringLiteral("allergyTypeRequired"));
        QVERIFY(!blankType.allergyType);
        QVERIFY(!blankType.notes);
        QVERIFY(!blankType.allergyPresetName);

        // A text with words in it keeps its outer blanks, so validation clears blank texts but
        // does not trim the others.
        MedicalProblem worded;
        worded.medicalProblemPresetId = 2;
        worded.notes = QStringLiteral(" since 2010 ");
        QCOMPARE(RecordChecks::failureOf(worded), QString());
        QCOMPARE(worded.notes, QStringLiteral(" since 2010 "));
    }

    // A successful lookup also stores the name in the record's preset name member, which is why
    // that member is compared after displayName has run.
    void displayNameFromTheKindsOwnCache()
    {
        MedicalProblem problem;
        problem.medicalProblemPresetId = 2;
        QCOMPARE(problem.displayName(), QStringLiteral("Asthma"));
        QCOMPARE(problem.medicalProblemPresetName, QStringLiteral("Asthma"));
        QCOMPARE(problem.toString(), QStringLiteral("Asthma"));

        Medication medicine;
        medicine.medicationPresetId = 3;
        QCOMPARE(medicine.displayName(), QStringLiteral("Salbutamol"));

        // Preset 2 is a medical problem, not a medicine.
        Medication otherKind;
        otherKind.medicationPresetId = 2;
        QVERIFY(!otherKind.displayName());

        Allergy allergic;
        allergic.allergyPresetId = 1;
        QCOMPARE(allergic.displayName(), QStringLiteral("Peanuts"));
    }

    // Two results must be kept apart: a record without a preset id has a name that is present but
    // empty, while an id that is not found gives no name.
    void displayNameWithoutPresetIdIsEmpty()
    {
        MedicalProblem problem;
        const std::optional<QString> name = problem.displayName();
        QVERIFY(name);
        QCOMPARE(*name, QString());
        // Dropping the cache makes no difference here, as a record without an id has nothing to
        // look up.
        ApplicationState::allergies(nullptr);
        Allergy allergic;
        QCOMPARE(allergic.displayName(), std::optional<QString>(QString()));
    }

    // The cache holds "Insulin" for id 1, so the longer name can come only from the record: a name
    // already given for the current id wins over the cached one.
    void displayNameKeepsAGivenName()
    {
        Medication medicine;
        medicine.medicationPresetId = 1;
        medicine.medicationPresetName = QStringLiteral("Insulin glargine");
        QCOMPARE(medicine.displayName(), QStringLiteral("Insulin glargine"));
    }

    // A failed lookup must not be remembered. Were it stored as an empty name, a preset that is
    // cached later would never be shown for this record.
    void displayNameOfAnUncachedPresetSearchesAgain()
    {
        MedicalProblem problem;
        problem.medicalProblemPresetId = 7;
        QVERIFY(!problem.displayName());
        QVERIFY(!problem.displayName());
        QVERIFY(!problem.medicalProblemPresetName);
        // The cached list is extended in place through its pointer, so the next call finds id 7
        // without a new list being set.
        ApplicationState::medicalProblems()->append(preset(7, QStringLiteral("Gout")));
        QCOMPARE(problem.displayName(), QStringLiteral("Gout"));

        // A cache that was not loaded gives the same result as an id without a match: no name, and
        // no crash on the null list.
        ApplicationState::medicalProblems(nullptr);
        MedicalProblem unloaded;
        unloaded.medicalProblemPresetId = 1;
        QVERIFY(!unloaded.displayName());
    }

    // The search has to pass over a null entry and a preset without an id, and must not stop at
    // the first match: id 4 occurs as "Dust" and as "House dust", and the later one counts.
    void displayNameTakesTheLastMatch()
    {
        ApplicationState::allergies(presets({preset(4, QStringLiteral("Dust")), std::make_shared<Preset>(),
                                             nullptr, preset(4, QStringLiteral("House dust"))}));
        Allergy allergic;
        allergic.allergyPresetId = 4;
        QCOMPARE(allergic.displayName(), QStringLiteral("House dust"));
    }

    // Once found, a name stays with the record while its id is unchanged, so a renamed preset does
    // not reach records that have already shown their name.
    void foundNameOutlivesARenamedPreset()
    {
        MedicalProblem problem;
        problem.medicalProblemPresetId = 1;
        QCOMPARE(problem.displayName(), QStringLiteral("Diabetes"));
        ApplicationState::medicalProblems(presets({preset(1, QStringLiteral("Diabetes type 2"))}));
        QCOMPARE(problem.displayName(), QStringLiteral("Diabetes"));
    }

    // One record goes through the ids 1, 2, 9, none and 2 again, so that a name left over from the
    // step before would be noticed.
    void changedPresetIdDropsTheFormerName()
    {
        MedicalProblem problem;
        problem.medicalProblemPresetId = 1;
        QCOMPARE(problem.displayName(), QStringLiteral("Diabetes"));

        problem.medicalProblemPresetId = 2;
        QCOMPARE(problem.displayName(), QStringLiteral("Asthma"));
        QCOMPARE(problem.medicalProblemPresetName, QStringLiteral("Asthma"));

        // Id 9 is not cached, so the member must be emptied too: "Asthma" would otherwise stay
        // attached to an id it does not belong to.
        problem.medicalProblemPresetId = 9;
        QVERIFY(!problem.displayName());
        QVERIFY(!problem.medicalProblemPresetName);

        problem.medicalProblemPresetId = 1;
        QCOMPARE(problem.displayName(), QStringLiteral("Diabetes"));
        problem.medicalProblemPresetId.reset();
        QCOMPARE(problem.displayName(), std::optional<QString>(QString()));
        problem.medicalProblemPresetId = 2;
        QCOMPARE(problem.displayName(), QStringLiteral("Asthma"));
    }

    // The record has to know for which id its name was set, since the id is a plain member that
    // can be assigned without any call that would clear the name.
    void givenNameBelongsToTheIdItCameWith()
    {
        // Directly given, then the preset changes before the name is first shown.
        Allergy allergic;
        // Id 5 is in no cache, so "Latex" can come only from the given name. With id 1 that name
        // no longer applies and the cache supplies "Peanuts".
        allergic.allergyPresetId = 5;
        allergic.allergyPresetName = QStringLiteral("Latex");
        QCOMPARE(allergic.displayName(), QStringLiteral("Latex"));
        allergic.allergyPresetId = 1;
        QCOMPARE(allergic.displayName(), QStringLiteral("Peanuts"));

        // As a JSON body sets it: the id first, then the name.
        const RecordDescriptor& descriptor = Medication::staticDescriptor();
        const FieldDescriptor* nameField = descriptor.field(QStringLiteral("medicationPresetName"));
        Medication medicine;
        descriptor.field(QStringLiteral("medicationPresetId"))->set(medicine, QVariant::fromValue(qint64(1)));
        nameField->set(medicine, QStringLiteral("Insulin"));
        // Only the id changes here. Until displayName looks up id 3, reading the name field yields
        // an invalid value instead of "Insulin", and after the lookup it yields "Salbutamol".
        medicine.medicationPresetId = 3;
        QVERIFY2(!nameField->get(medicine).isValid(), "a stale name is not sent");
        QCOMPARE(medicine.displayName(), QStringLiteral("Salbutamol"));
        QCOMPARE(nameField->get(medicine).toString(), QStringLiteral("Salbutamol"));

        // A copy keeps the tie between name and id.
        Medication copy = medicine;
        // The copy holds "Salbutamol" tied to id 3. A new id makes that name stale in the copy
        // alone, so the source still shows its own.
        copy.medicationPresetId = 1;
        QCOMPARE(copy.displayName(), QStringLiteral("Insulin"));
        QCOMPARE(medicine.displayName(), QStringLiteral("Salbutamol"));
    }

    // English puts the day first, so 5 March 2016 becomes 5/3/2016, and Arabic the year first,
    // 2016-3-5, both without leading zeros. A missing date gives no text in either language.
    void dateDisplays()
    {
        MedicalProblem problem;
        problem.startDate = QDateTime(QDate(2016, 3, 5), QTime(0, 0));
        QCOMPARE(problem.displayMedicalProblemStartDate(), QStringLiteral("5/3/2016"));
        QVERIFY(!problem.displayMedicalProblemEndDate());

        Medication medicine;
        medicine.endDate = QDateTime(QDate(2019, 12, 31), QTime(0, 0));
        QVERIFY(!medicine.displayMedicationStartDate());
        QCOMPARE(medicine.displayMedicationEndDate(), QStringLiteral("31/12/2019"));

        Allergy allergic;
        allergic.startDate = QDateTime(QDate(2001, 10, 9), QTime(0, 0));
        allergic.endDate = QDateTime(QDate(2002, 1, 2), QTime(0, 0));
        QCOMPARE(allergic.displayAllergyStartDate(), QStringLiteral("9/10/2001"));

        // The records stay the same while the language changes, so the date text has to be made at
        // the call and not kept in the record.
        useLanguage(QStringLiteral("Arabic"));
        QCOMPARE(problem.displayMedicalProblemStartDate(), QStringLiteral("2016-3-5"));
        QCOMPARE(medicine.displayMedicationEndDate(), QStringLiteral("2019-12-31"));
        QCOMPARE(allergic.displayAllergyEndDate(), QStringLiteral("2002-1-2"));
        QVERIFY(!problem.displayMedicalProblemEndDate());
    }

    // Equality needs the same kind and the same id; other fields such as the notes do not count.
    // Equal records must also have equal hash codes, or hashed containers would not find them.
    void equalityByKindAndId()
    {
        MedicalProblem first;
        first.medicalProblemId = 12;
        first.notes = QStringLiteral("a");
        MedicalProblem second;
        second.medicalProblemId = 12;
        Medication sameId;
        sameId.medicationId = 12;
        QVERIFY(first.equals(second));
        QCOMPARE(first.hashCode(), second.hashCode());
        QVERIFY(!first.equals(sameId));
        // Two records that have no id yet are not equal, so unsaved records are not taken for one
        // another.
        MedicalProblem fresh;
        QVERIFY(!fresh.equals(MedicalProblem()));
    }
};

QTEST_GUILESS_MAIN(TestRecordProfile)
#include "tst_record_profile.moc"
