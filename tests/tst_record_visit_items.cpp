/*
 * Checks the items of a patient visit: complaints, diagnoses, treatments and prescriptions, with
 * their validation, preset names, medicine text, descriptors and ids. Before a test function or
 * data row runs, init sets the English label texts and refills the complaint, medical problem and
 * medicine caches, which the tests then replace as they need. A preset name is looked up on demand
 * from the id and stays tied to that id. The medicine text builds on that name and adds strength,
 * unit and form, with the labels taken from the current texts.
 */
#include "RecordChecks.h"

#include "bean/ApplicationState.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Prescription.h"
#include "database/model/Preset.h"
#include "database/model/Treatment.h"

#include <QTest>

#include <limits>

namespace {

using RecordChecks::preset;
using RecordChecks::presets;

// Notes may be given without a preset id, because a row has to show that notes do not make up for
// a missing selection.
std::shared_ptr<AbstractModel> complaint(std::optional<qint64> presetId, std::optional<QString> notes = {})
{
    auto record = std::make_shared<Complaint>();
    record->complaintPresetId = presetId;
    record->notes = notes;
    return record;
}

std::shared_ptr<AbstractModel> diagnosis(std::optional<qint64> presetId, std::optional<QString> notes = {})
{
    auto record = std::make_shared<Diagnosis>();
    record->diagnosisPresetId = presetId;
    record->notes = notes;
    return record;
}

// Takes an optional so that a row can tell a missing description from one that is present but
// empty; both must be refused.
std::shared_ptr<AbstractModel> treatment(std::optional<QString> description)
{
    auto record = std::make_shared<Treatment>();
    record->treatmentDescription = description;
    return record;
}

// Returns the concrete type, unlike the helpers above, so that a row can set further prescription
// fields. The price is an explicit conversion to the base pointer when the record goes into the
// table.
std::shared_ptr<Prescription> prescription(std::optional<qint64> medicine, std::optional<QString> instruction)
{
    auto record = std::make_shared<Prescription>();
    record->medicinePresetId = medicine;
    record->instruction = instruction;
    return record;
}

// The keys begin with a small letter, while records store the word with a capital, such as
// "Milligram". The English texts equal the stored words, so only the Arabic texts can prove that a
// label was really looked up.
const QHash<QString, QString> englishTexts{
    {QStringLiteral("milligram"), QStringLiteral("Milligram")},
    {QStringLiteral("microgram"), QStringLiteral("Microgram")},
    {QStringLiteral("gram"), QStringLiteral("Gram")},
    {QStringLiteral("tablet"), QStringLiteral("Tablet")},
    {QStringLiteral("capsule"), QStringLiteral("Capsule")},
};

// Holds only the two labels that the Arabic test uses.
const QHash<QString, QString> arabicTexts{
    {QStringLiteral("milligram"), QStringLiteral("مليجرام")},
    {QStringLiteral("tablet"), QStringLiteral("شريط")},
};

} // namespace

class TestRecordVisitItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The texts are set here as well as the caches because one test switches to Arabic; without
    // this its texts could leak into later rows if it stopped early.
    void init()
    {
        RecordChecks::useTexts(englishTexts);
        ApplicationState::complaints(presets({preset(1, QStringLiteral("Headache")), preset(2, QStringLiteral("Fever"))}));
        // Diagnoses have no cache of their own: they take their names from the medical problems.
        // Id 1 has another name in the three caches, so reading the wrong one is noticed.
        ApplicationState::medicalProblems(presets({preset(1, QStringLiteral("Diabetes"))}));
        ApplicationState::medicines(presets({preset(1, QStringLiteral("Paracetamol")),
                                             preset(2, QStringLiteral("Ibuprofen"))}));
    }

    void validation_data()
    {
        QTest::addColumn<std::shared_ptr<AbstractModel>>("record");
        QTest::addColumn<QString>("failure");

        // The preset id alone decides for a complaint; the next row adds notes and fails in the
        // same way.
        QTest::newRow("complaint without preset") << complaint({}) << "complaintNotSelected";
        QTest::newRow("complaint without preset, with notes") << complaint({}, QStringLiteral("x"))
                                                              << "complaintNotSelected";
        // Id 7 is not cached and the notes are blank, and neither is a fault: the id only has to
        // be present, and blank notes count as none.
        QTest::newRow("complaint with preset, blank notes") << complaint(7, QStringLiteral("  ")) << "";
        // Zero is a present id. A test of the number's truth value instead of the optional would
        // wrongly refuse it.
        QTest::newRow("complaint preset id 0") << complaint(0) << "";

        QTest::newRow("diagnosis without preset") << diagnosis({}) << "diagnosisNotSelected";
        QTest::newRow("diagnosis with preset") << diagnosis(3) << "";

        // Missing, empty, blank and line-break-only descriptions are four ways to the same
        // failure.
        QTest::newRow("treatment none") << treatment({}) << "treatmentRequired";
        QTest::newRow("treatment empty") << treatment(QString()) << "treatmentRequired";
        QTest::newRow("treatment three blanks") << treatment(QStringLiteral("   ")) << "treatmentRequired";
        QTest::newRow("treatment tab and line breaks") << treatment(QStringLiteral("\t\r\n")) << "treatmentRequired";
        // A no-break space does not count as blank here, so replacing the blank check with one
        // that follows Unicode white space, as QString::trimmed does, would change this result.
        QTest::newRow("treatment no-break space") << treatment(QStringLiteral("\u00a0")) << "";
        QTest::newRow("treatment text") << treatment(QStringLiteral(" rest ")) << "";

        // Both parts are missing and the medicine is reported, so it is checked before the
        // instruction.
        QTest::newRow("prescription neither medicine nor instruction")
            << std::shared_ptr<AbstractModel>(prescription({}, {})) << "medicineRequired";
        QTest::newRow("prescription instruction but no medicine")
            << std::shared_ptr<AbstractModel>(prescription({}, QStringLiteral("twice a day"))) << "medicineRequired";
        QTest::newRow("prescription blank instruction")
            << std::shared_ptr<AbstractModel>(prescription(1, QStringLiteral("  \t"))) << "prescriptionInstructionRequired";
        QTest::newRow("prescription no instruction")
            << std::shared_ptr<AbstractModel>(prescription(1, {})) << "prescriptionInstructionRequired";
        {
            // Negative refills, a dispense count of 0, a unit without a strength and an unknown
            // form pass together: only the medicine and the instruction are required, and the rest
            // is taken as it comes.
            auto unbounded = prescription(1, QStringLiteral("twice a day"));
            unbounded->refills = -3;
            unbounded->dispense = 0;
            unbounded->medicineConcentrationUnit = QStringLiteral("Gram");
            unbounded->medicineForm = QStringLiteral("not a form");
            QTest::newRow("prescription negative refills, unit without strength")
                << std::shared_ptr<AbstractModel>(unbounded) << "";
        }
        {
            // The same holds for a negative strength and for the lowest int as the dispense count;
            // no range is applied to them.
            auto negative = prescription(1, QStringLiteral("once"));
            negative->medicineConcentration = -1.0f;
            negative->dispense = std::numeric_limits<int>::min();
            QTest::newRow("prescription negative strength and dispense")
                << std::shared_ptr<AbstractModel>(negative) << "";
        }
    }

    void validation()
    {
        QFETCH(std::shared_ptr<AbstractModel>, record);
        QFETCH(QString, failure);
        QCOMPARE(RecordChecks::failureOf(*record), failure);
    }

    // Later code may rely on blank texts being unset after validation, whatever its result. Both
    // outcomes are covered: the first two records fail and the last two pass.
    void validationClearsBlankTextsEvenWhenItFails()
    {
        Treatment blankTreatment;
        blankTreatment.treatmentDescription = QStringLiteral("   ");
        QCOMPARE(RecordChecks::failureOf(blankTreatment), QStringLiteral("treatmentRequired"));
        QVERIFY(!blankTreatment.treatmentDescription);

        // The missing preset makes this record fail, and yet its notes and its preset name are
        // cleared.
        Complaint unselected;
        unselected.notes = QStringLiteral(" \t ");
        unselected.complaintPresetName = QStringLiteral("  ");
        QCOMPARE(RecordChecks::failureOf(unselected), QStringLiteral("complaintNotSelected"));
        QVERIFY(!unselected.notes);
        QVERIFY(!unselected.complaintPresetName);

        // Only texts made entirely of blanks are touched; the blanks around real words survive.
        Diagnosis worded;
        worded.diagnosisPresetId = 1;
        worded.notes = QStringLiteral("  since May  ");
        QCOMPARE(RecordChecks::failureOf(worded), QString());
        QCOMPARE(worded.notes, QStringLiteral("  since May  "));

        Prescription prescribed;
        prescribed.medicinePresetId = 1;
        prescribed.instruction = QStringLiteral("daily");
        prescribed.notes = QStringLiteral("\n");
        // A present but empty string becomes unset too, so afterwards a present text is one with
        // content.
        prescribed.medicineForm = QString();
        prescribed.medicinePresetName = QStringLiteral(" ");
        QCOMPARE(RecordChecks::failureOf(prescribed), QString());
        QVERIFY(!prescribed.notes);
        QVERIFY(!prescribed.medicineForm);
        QVERIFY(!prescribed.medicinePresetName);
    }

    // Three records with the same id 1 must show three different names, and the found name is also
    // left in the record's member.
    void displayNameReadsTheMatchingCache()
    {
        Complaint complaintRecord;
        complaintRecord.complaintPresetId = 1;
        Diagnosis diagnosisRecord;
        diagnosisRecord.diagnosisPresetId = 1;
        Prescription prescriptionRecord;
        prescriptionRecord.medicinePresetId = 1;
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Headache"));
        QCOMPARE(diagnosisRecord.displayName(), QStringLiteral("Diabetes"));
        QCOMPARE(prescriptionRecord.displayName(), QStringLiteral("Paracetamol"));
        QCOMPARE(complaintRecord.complaintPresetName, QStringLiteral("Headache"));
        QCOMPARE(complaintRecord.toString(), QStringLiteral("Headache"));

        // A treatment has no preset: its name is the description itself, outer blanks included,
        // and there is none while the description is unset.
        Treatment treatmentRecord;
        QVERIFY(!treatmentRecord.displayName());
        treatmentRecord.treatmentDescription = QStringLiteral(" rest ");
        QCOMPARE(treatmentRecord.toString(), QStringLiteral(" rest "));
    }

    // Without an id the name is present but empty, and the missing cache is no obstacle.
    void displayNameWithoutPresetIdIsEmpty()
    {
        ApplicationState::complaints(nullptr);
        Complaint complaintRecord;
        // A name given without an id is not shown: the result is empty text and not "Headache".
        complaintRecord.complaintPresetName = QStringLiteral("Headache");
        const std::optional<QString> name = complaintRecord.displayName();
        QVERIFY(name);
        QCOMPARE(*name, QString());
        QCOMPARE(Diagnosis().displayName(), QString());
        QCOMPARE(Prescription().displayName(), QString());
    }

    void displayNameKeepsTheFoundName()
    {
        Complaint complaintRecord;
        complaintRecord.complaintPresetId = 2;
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Fever"));
        // Found once: the cached presets are not read again.
        ApplicationState::complaints(presets({preset(2, QStringLiteral("Renamed"))}));
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Fever"));
        // Even with the cache gone the name remains, since it is held by the record and its id has
        // not changed.
        ApplicationState::complaints(nullptr);
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Fever"));
    }

    // Misses are not remembered, whether the id was absent from the list or the whole list was
    // missing, so the record finds its name as soon as a suitable list is set.
    void displayNameOfAnUnknownPresetLooksAgain()
    {
        Complaint complaintRecord;
        complaintRecord.complaintPresetId = 9;
        QVERIFY(!complaintRecord.displayName());
        QVERIFY(!complaintRecord.displayName());
        ApplicationState::complaints(nullptr);
        QVERIFY(!complaintRecord.displayName());
        // The null entry comes first, so the search has to step over it to reach id 9.
        ApplicationState::complaints(presets({nullptr, preset(9, QStringLiteral("Cough"))}));
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Cough"));
    }

    // An item edited in place (its preset id changed) must show its new
    // preset, never the name found for the former one.
    void presetNameFollowsAChangedPresetId()
    {
        Complaint complaintRecord;
        complaintRecord.complaintPresetId = 1;
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Headache"));
        complaintRecord.complaintPresetId = 2;
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Fever"));
        QCOMPARE(complaintRecord.complaintPresetName, QStringLiteral("Fever"));
        // Id 5 is unknown, so there is no new name to replace "Fever"; the old one must still go,
        // from the result and from the member.
        complaintRecord.complaintPresetId = 5;
        QVERIFY(!complaintRecord.displayName());
        QVERIFY(!complaintRecord.complaintPresetName);
        complaintRecord.complaintPresetId = 1;
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Headache"));

        // The list from init has only id 1, so a second medical problem is needed before the
        // diagnosis can change its preset.
        ApplicationState::medicalProblems(presets({preset(1, QStringLiteral("Diabetes")),
                                                   preset(4, QStringLiteral("Asthma"))}));
        Diagnosis diagnosisRecord;
        diagnosisRecord.diagnosisPresetId = 1;
        QCOMPARE(diagnosisRecord.displayName(), QStringLiteral("Diabetes"));
        diagnosisRecord.diagnosisPresetId = 4;
        QCOMPARE(diagnosisRecord.displayName(), QStringLiteral("Asthma"));

        Prescription prescriptionRecord;
        prescriptionRecord.medicinePresetId = 1;
        QCOMPARE(prescriptionRecord.displayMedicine(), QStringLiteral("Paracetamol"));
        prescriptionRecord.medicinePresetId = 2;
        QCOMPARE(prescriptionRecord.displayMedicine(), QStringLiteral("Ibuprofen"));
        // Id 3 is not cached. The medicine text is then empty rather than unset, unlike the result
        // of displayName for an unknown id.
        prescriptionRecord.medicinePresetId = 3;
        QCOMPARE(prescriptionRecord.displayMedicine(), QString());
    }

    void presetNameFromAJsonBodyBelongsToItsId()
    {
        // A name that came in with the record is kept for the id it came
        // with, and neither shown nor sent once that id has changed.
        const FieldDescriptor* nameField = Complaint::staticDescriptor().field(QStringLiteral("complaintPresetName"));
        QVERIFY(nameField);
        Complaint complaintRecord;
        complaintRecord.complaintPresetId = 2;
        // The cache calls id 2 "Fever", so "Migraine" shows that a name set through the descriptor
        // is tied to the current id and wins over the cached one.
        nameField->set(complaintRecord, QStringLiteral("Migraine"));
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Migraine"));
        complaintRecord.complaintPresetId = 1;
        // The name is stale as soon as the id differs, even before a lookup, so the field reads as
        // an invalid value. The next displayName call finds the name for id 1, and the field then
        // has a value again.
        QVERIFY(!nameField->get(complaintRecord).isValid());
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Headache"));
        QCOMPARE(nameField->get(complaintRecord).toString(), QStringLiteral("Headache"));

        // The copy takes over the name and the id it belongs to, and from then on the two records
        // change independently.
        Complaint copy = complaintRecord;
        copy.complaintPresetId = 2;
        QCOMPARE(copy.displayName(), QStringLiteral("Fever"));
        QCOMPARE(complaintRecord.displayName(), QStringLiteral("Headache"));
    }

    // The expected texts follow one rule: the medicine name, then, if there is a strength, a
    // blank, the number, a blank and the unit, then, if there is a form, a blank and the form. A
    // missing part leaves its blanks in place, so they are part of what is compared.
    void displayMedicine_data()
    {
        QTest::addColumn<bool>("withMedicine");
        // A variant can be invalid, which marks a row without a strength and keeps it apart from a
        // strength of 0.
        QTest::addColumn<QVariant>("strength");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("expected");

        const QVariant none;
        QTest::newRow("strength, unit and form")
            << true << QVariant(500.0f) << "Milligram" << "Tablet" << "Paracetamol 500.0 Milligram Tablet";
        QTest::newRow("fraction and unit") << true << QVariant(2.5f) << "Microgram" << QString()
                                           << "Paracetamol 2.5 Microgram";
        // The unit belongs to the strength, so "Gram" is dropped when there is no number in front
        // of it.
        QTest::newRow("unit without strength") << true << none << "Gram" << "Capsule" << "Paracetamol Capsule";
        // The two blanks are expected: one follows the number although the unit is missing, the
        // other comes before the form.
        QTest::newRow("strength without unit") << true << QVariant(500.0f) << QString() << "Tablet"
                                               << "Paracetamol 500.0  Tablet";
        QTest::newRow("strength alone") << true << QVariant(500.0f) << QString() << QString() << "Paracetamol 500.0 ";
        QTest::newRow("medicine alone") << true << none << QString() << QString() << "Paracetamol";
        // Without a medicine the text starts with the blank that would have followed its name.
        QTest::newRow("no medicine, strength") << false << QVariant(500.0f) << "Milligram" << QString()
                                               << " 500.0 Milligram";
        QTest::newRow("no medicine, form") << false << none << QString() << "Tablet" << " Tablet";
        QTest::newRow("nothing") << false << none << QString() << QString() << "";
        // "Syrup" has no entry in the texts, so the stored word is shown instead of nothing.
        QTest::newRow("unknown form shown as stored") << true << none << QString() << "Syrup" << "Paracetamol Syrup";

        // The number: shortest text that reads back as the same float.
        const auto number = [](const char* name, float strength, const char* text) {
            // The row has neither medicine, unit nor form, so the expected text is the number
            // between two blanks: 0.25 gives " 0.25 ".
            QTest::newRow(name) << false << QVariant(strength) << QString() << QString()
                                << QStringLiteral(" %1 ").arg(QLatin1String(text));
        };
        number("quarter", 0.25f, "0.25");
        // The nearest float to 0.1 is about 0.1000000015, but "0.1" already reads back as that
        // float, so no further digits may appear.
        number("a tenth", 0.1f, "0.1");
        number("1250.5", 1250.5f, "1250.5");
        // At least one digit follows the point, so a whole number ends in ".0"; the sign of a
        // negative zero is kept as well.
        number("zero", 0.0f, "0.0");
        number("negative zero", -0.0f, "-0.0");
        number("negative", -2.5f, "-2.5");
        // Plain notation is used from 0.001 up to but not including ten million, sign aside. Below
        // that range 0.0001 becomes 1.0E-4, and at its upper end 9999999.0 is still plain while
        // ten million becomes 1.0E7.
        number("one thousandth, plain", 0.001f, "0.001");
        number("below one thousandth", 0.0001f, "1.0E-4");
        number("small mantissa", 0.00012345f, "1.2345E-4");
        number("just below ten million", 9999999.0f, "9999999.0");
        number("ten million", 10000000.0f, "1.0E7");
        // The nearest float is 123456792, and eight digits are enough to tell it from its
        // neighbours, hence 1.2345679E8.
        number("large with mantissa", 123456789.0f, "1.2345679E8");
        number("largest float", std::numeric_limits<float>::max(), "3.4028235E38");
        // The stored value is 123456.703125, but one decimal is enough to find this float again.
        number("float nearest 123456.7", 123456.7f, "123456.7");
        number("one third", 1.0f / 3.0f, "0.33333334");
    }

    void displayMedicine()
    {
        QFETCH(bool, withMedicine);
        QFETCH(QVariant, strength);
        QFETCH(QString, unit);
        QFETCH(QString, form);
        QFETCH(QString, expected);

        Prescription record;
        // A null string or an invalid variant in the row leaves the member unset. Assigning it
        // regardless would give the record a present but empty text, which is another case than
        // the one the row describes.
        if (withMedicine)
            record.medicinePresetId = 1;
        if (strength.isValid())
            record.medicineConcentration = strength.toFloat();
        if (!unit.isNull())
            record.medicineConcentrationUnit = unit;
        if (!form.isNull())
            record.medicineForm = form;
        QCOMPARE(record.displayMedicine(), expected);
    }

    // Only the labels change with the texts. The strength keeps its Western digits and its point,
    // and the medicine name comes from the cache as it is.
    void displayMedicineInArabicKeepsWesternDigits()
    {
        RecordChecks::useTexts(arabicTexts);
        Prescription record;
        record.medicinePresetId = 1;
        record.medicineConcentration = 2.5f;
        record.medicineConcentrationUnit = QStringLiteral("Milligram");
        record.medicineForm = QStringLiteral("Tablet");
        QCOMPARE(record.displayMedicine(), QStringLiteral("Paracetamol 2.5 مليجرام شريط"));
        // Labels are looked up at each call.
        RecordChecks::useTexts(englishTexts);
        QCOMPARE(record.displayMedicine(), QStringLiteral("Paracetamol 2.5 Milligram Tablet"));
    }

    // Widening the float 0.1 to double gives about 0.1000000015, which would then appear in JSON.
    // The field has to hand out the double that its shortest text stands for, 0.1, and turn it
    // back into the same float when it is set.
    void strengthTravelsAsItsShortestNumber()
    {
        const FieldDescriptor* field = Prescription::staticDescriptor().field(QStringLiteral("medicineConcentration"));
        QVERIFY(field);
        QCOMPARE(field->kind, FieldKind::Double);
        Prescription record;
        record.medicineConcentration = 0.1f;
        QCOMPARE(field->get(record).toDouble(), 0.1);
        field->set(record, 0.1);
        QCOMPARE(record.medicineConcentration, 0.1f);
        // An invalid variant unsets the strength, so a missing value does not turn into 0.
        field->set(record, QVariant());
        QVERIFY(!record.medicineConcentration);
    }

    // The row holds the address of the descriptor and not a copy, so the test examines the very
    // object that the record uses.
    void descriptors_data()
    {
        QTest::addColumn<const RecordDescriptor*>("descriptor");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<RecordChecks::ExpectedField>>("fields");

        // The preset name is the one entry without a column, because it comes from a lookup. The
        // same is true of the diagnosis and prescription rows.
        QTest::newRow("Complaint") << &Complaint::staticDescriptor() << "complaint"
                                   << QList<RecordChecks::ExpectedField>{
                                          {"complaintId", "complaint_id", InJson | IsKey},
                                          {"patientId", "patient_id", InJson},
                                          {"complaintPresetId", "complaint_preset_id", InJson},
                                          {"patientVisitId", "patient_visit_id", InJson},
                                          {"notes", "notes", InJson},
                                          {"lastUpdateDate", "last_update_date", InJson},
                                          {"complaintPresetName", nullptr, InJson},
                                      };
        QTest::newRow("Diagnosis") << &Diagnosis::staticDescriptor() << "diagnosis"
                                   << QList<RecordChecks::ExpectedField>{
                                          {"diagnosisId", "diagnosis_id", InJson | IsKey},
                                          {"patientId", "patient_id", InJson},
                                          {"patientVisitId", "patient_visit_id", InJson},
                                          {"diagnosisPresetId", "diagnosis_preset_id", InJson},
                                          {"notes", "notes", InJson},
                                          {"lastUpdateDate", "last_update_date", InJson},
                                          {"diagnosisPresetName", nullptr, InJson},
                                      };
        // A treatment has no preset id, and so no name entry without a column either.
        QTest::newRow("Treatment") << &Treatment::staticDescriptor() << "treatment"
                                   << QList<RecordChecks::ExpectedField>{
                                          {"treatmentId", "treatment_id", InJson | IsKey},
                                          {"patientVisitId", "patient_visit_id", InJson},
                                          {"patientId", "patient_id", InJson},
                                          {"treatmentDescription", "treatment_description", InJson},
                                          {"lastUpdateDate", "last_update_date", InJson},
                                      };
        QTest::newRow("Prescription") << &Prescription::staticDescriptor() << "prescription"
                                      << QList<RecordChecks::ExpectedField>{
                                             {"prescriptionId", "prescription_id", InJson | IsKey},
                                             {"patientId", "patient_id", InJson},
                                             {"patientVisitId", "patient_visit_id", InJson},
                                             {"medicineConcentration", "medicine_concentration", InJson},
                                             {"medicineConcentrationUnit", "medicine_concentration_unit", InJson},
                                             {"medicinePresetId", "medicine_preset_id", InJson},
                                             {"medicineForm", "medicine_form", InJson},
                                             {"instruction", "instruction", InJson},
                                             {"dispense", "dispense", InJson},
                                             {"refills", "refills", InJson},
                                             {"notes", "notes", InJson},
                                             {"lastUpdateDate", "last_update_date", InJson},
                                             {"medicinePresetName", nullptr, InJson},
                                         };
    }

    void descriptors()
    {
        QFETCH(const RecordDescriptor*, descriptor);
        QFETCH(QString, table);
        QFETCH(QList<RecordChecks::ExpectedField>, fields);
        QCOMPARE(descriptor->table, table);
        RecordChecks::compareFields(*descriptor, fields);
        // A failed comparison inside compareFields returns only from that helper, not from this
        // function. Without this check the test would go on with a descriptor already known to be
        // wrong and might report further, misleading failures.
        if (QTest::currentTestFailed())
            return;
        RecordChecks::compareMembersIndependent(*descriptor);
    }

    // The general id and time accessors have to work on the record's own members: id(42) on a
    // prescription must end up in prescriptionId.
    void idAccessors()
    {
        Prescription record;
        QVERIFY(!record.id());
        record.id(42);
        QCOMPARE(record.prescriptionId, qint64(42));
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1);
        record.lastUpdateTime(when);
        QCOMPARE(record.lastUpdateDate, when);
        // The complaint and the prescription share id 42 and are still unequal, because the kind
        // of record counts. A second complaint with that id, set directly through its member, is
        // equal to the first.
        Complaint first;
        first.id(42);
        QVERIFY(!first.equals(record));
        Complaint second;
        second.complaintId = 42;
        QVERIFY(first.equals(second));
    }
};

QTEST_GUILESS_MAIN(TestRecordVisitItems)
#include "tst_record_visit_items.moc"
