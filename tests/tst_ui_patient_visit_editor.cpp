/*
 * Checks the visit editor as a translator between a form and a PatientVisit record. Values are
 * typed, chosen or picked in item dialogs and read out through createPatientVisit or
 * updatePatientVisit; populateViewsWithPatientVisit goes the other way and puts the visit's own
 * item records into the lists. The checks end at the record, its validation and the widgets, so
 * nothing here saves a visit. Item dialogs are modal and hold up the click that opens them, so
 * whenModal has to be called first; its counter shows that the dialog really appeared. Several
 * tests run in English and Arabic, because layout and captions change while stored values must
 * not.
 */
#include "UiFixture.h"
#include "VisitFixture.h"

#include "bean/ApplicationState.h"
#include "database/dao/PatientDAO.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Settings.h"
#include "database/model/Treatment.h"
#include "enumeration/HeightUnit.h"
#include "enumeration/Language.h"
#include "enumeration/PulseRateType.h"
#include "enumeration/TemperatureUnit.h"
#include "enumeration/WeightUnit.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/patients/ChoosePatientDialog.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"
#include "userinterface/visititems/AddComplaintDialog.h"
#include "userinterface/visititems/AddDiagnosisDialog.h"
#include "userinterface/visititems/AddInvestigationDialog.h"
#include "userinterface/visititems/AddPrescriptionDialog.h"
#include "userinterface/visititems/AddTreatmentDialog.h"
#include "userinterface/visititems/EditComplaintDialog.h"
#include "userinterface/visititems/EditDiagnosisDialog.h"
#include "userinterface/visititems/EditInvestigationDialog.h"
#include "userinterface/visititems/EditPrescriptionDialog.h"
#include "userinterface/visititems/EditTreatmentDialog.h"
#include "userinterface/visits/PatientVisitDialog.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace VisitFixture;

namespace {

using Editor = std::unique_ptr<PatientVisitDialog>;

// Creates the window without showing it, which is enough for reading and writing fields. Tests
// that depend on positions or keyboard focus show it and wait for it themselves.
Editor newEditor()
{
    return Editor(MyQDialog::create<PatientVisitDialog>());
}

// Sends one key at a time, so the field's input rules judge each character and the text counts as
// typed by the user, which setText does not achieve. Refused characters are simply missing
// afterwards. An empty text leaves the field cleared.
void type(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// A record with nothing but its key. The key is what marks an item as stored, which decides in
// removalKeepsOnlyStoredRecords whether its removal has to be remembered.
template <typename R>
std::shared_ptr<R> withId(qint64 id)
{
    auto record = std::make_shared<R>();
    record->id(id);
    return record;
}

// A stored visit as the edit dialog loads it.
std::shared_ptr<PatientVisit> storedVisit()
{
    auto visit = std::make_shared<PatientVisit>();
    visit->patientVisitId = 5;
    visit->patientId = 9;
    visit->visitDate = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
    visit->temperature = 38;
    // Units and types are kept as English names in the record, whatever language the window uses.
    visit->temperatureUnit = QStringLiteral("Fahrenheit");
    visit->pulseRate = 72;
    visit->pulseRateType = QStringLiteral("Irregular");
    visit->systolicBloodPressure = 130;
    visit->diastolicBloodPressure = 85;
    visit->weight = 154;
    visit->weightUnit = QStringLiteral("Pound");
    // 1.75 and the 5.5 further down have exact binary values, so they can be compared for equality
    // after passing through text.
    visit->height = 1.75f;
    visit->heightUnit = QStringLiteral("Meter");
    visit->respiratoryRate = 16;
    visit->oxygenSaturation = 97;
    // Zero is a reading, not a missing one, and must come back as 0.
    visit->painLevel = 0;
    visit->bloodGlucoseLevel = 5.5f;
    visit->bloodGlucoseLevelUnit = QStringLiteral("Millimoles Per Litre");
    // The line break has to survive the way through the note field.
    visit->notes = QStringLiteral("Feels better\nsince Monday");
    // Preset 11 appears as "Headache" in the edit dialog of doubleClickEditsTheRowInPlace. The
    // second complaint has a key only.
    auto complaint = withId<Complaint>(101);
    complaint->complaintPresetId = 11;
    visit->complaints = QList<std::shared_ptr<Complaint>>{complaint, withId<Complaint>(102)};
    visit->investigations = QList<std::shared_ptr<Investigation>>{withId<Investigation>(201)};
    visit->diagnoses = QList<std::shared_ptr<Diagnosis>>{withId<Diagnosis>(301)};
    // The treatments get different descriptions, so that a test can tell by the text which of them
    // is left after a removal.
    auto treatment = withId<Treatment>(401);
    treatment->treatmentDescription = QStringLiteral("Rest");
    auto secondTreatment = withId<Treatment>(402);
    secondTreatment->treatmentDescription = QStringLiteral("Water");
    visit->treatments = QList<std::shared_ptr<Treatment>>{treatment, secondTreatment};
    visit->prescriptions = QList<std::shared_ptr<Prescription>>{withId<Prescription>(501), withId<Prescription>(502)};
    return visit;
}

// Replaces the selection and leaves the current row where it is. The two are separate in Qt, and
// the editor uses both: removing goes by the selection, editing by the current row.
void selectRows(QAbstractItemView* view, const QList<int>& rows)
{
    // Needed because the select calls below add to the selection instead of replacing it.
    view->selectionModel()->clearSelection();
    for (const int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// One fixture serves the whole run, while each test builds its own editor, so no form state passes
// from one row to the next. What could pass on is static or held by the fixture, and init puts
// that back.
class PatientVisitEditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init()
    {
        beginTest(m_fixture);
        // The chooser is set on the class, not on a window, so it outlives the test that set it.
        // The one from patientChooserKeepsTheFirstChoiceOnCancel refers to local variables of that
        // test and must not be called later; chooseOpensThePatientChooser also needs the real
        // dialog back.
        PatientVisitDialog::patientChooser(nullptr);
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void startsEmptyWithItsDefaults();
    void bodyMassIndexFollowsTyping_data();
    void bodyMassIndexFollowsTyping();
    void bodyMassIndexIgnoresTextSetByTheProgram();
    void formToRecord();
    void bloodPressureLeftOfTheSlashIsSystolic_data();
    void bloodPressureLeftOfTheSlashIsSystolic();
    void tabReachesTheSystolicReadingFirst_data();
    void tabReachesTheSystolicReadingFirst();
    void recordToFormAndBack_data();
    void recordToFormAndBack();
    void storedNumbersShowAsTheyReadBack_data();
    void storedNumbersShowAsTheyReadBack();
    void storedGlucoseShowsWithoutADanglingPoint();
    void patientChooserKeepsTheFirstChoiceOnCancel();
    void chooseOpensThePatientChooser();
    void templateTextIsAppendedAsAParagraph();
    void cancelClosesWithoutAsking();
    void addComplaintTakesOnlyAConfirmedRecord();
    void doubleClickEditsTheRowInPlace();
    void editWithoutCurrentRowAsksForASelection_data();
    void editWithoutCurrentRowAsksForASelection();
    void removalKeepsOnlyStoredRecords();
    void newInvestigationStartsAtTheVisitDate();
    void buildsACompleteVisitThroughTheItemDialogs_data();
    void buildsACompleteVisitThroughTheItemDialogs();

private:
    RecordingUserInteraction& user() { return m_fixture.user(); }

    UiFixture m_fixture;
};

// Looks at an untouched editor from two sides: what the widgets show, and which record they give.
// The record has to tell a field left blank from a unit box that stands at its default.
void PatientVisitEditorTest::startsEmptyWithItsDefaults()
{
    const Editor editor = newEditor();
    QCOMPARE(editor->selectedPatientLabel->text(), QString());
    QCOMPARE(editor->bmiValueLabel->text(), QString());
    QCOMPARE(editor->tabWidget->tabText(4), QStringLiteral("Precription"));
    QCOMPARE(editor->addComplaintButton->text(), QStringLiteral("New Compaint"));
    QCOMPARE(editor->tabWidget->currentIndex(), 0);
    // The untouched box gives no pain level, while index 1 gives level 0 in formToRecord. Index
    // and level are therefore different numbers.
    QCOMPARE(editor->painLevelComboBox->count(), 12);
    // Editing and removing need a row, and the lists are still empty; these four buttons are a
    // sample from three lists.
    for (QPushButton* button : {editor->editComplaintButton, editor->removeComplaintButton,
                                editor->editTreatmentButton, editor->removePrescriptionButton})
        QVERIFY(!button->isEnabled());
    // Less than a minute of difference is accepted, since the clock runs on between building the
    // editor and this line.
    QVERIFY(qAbs(editor->patientVisitDateTimeEdit->dateTime().secsTo(QDateTime::currentDateTime())) < 60);

    const std::shared_ptr<PatientVisit> visit = editor->createPatientVisit();
    // Blank readings come out as no value, not as 0, whereas the units below have defaults. A unit
    // in the record is therefore no sign that a reading was entered.
    QCOMPARE(visit->patientId, std::nullopt);
    QCOMPARE(visit->temperature, std::nullopt);
    QCOMPARE(visit->temperatureUnit, std::optional<QString>(QStringLiteral("Celsius")));
    QCOMPARE(visit->pulseRateType, std::nullopt);
    QCOMPARE(visit->painLevel, std::nullopt);
    QCOMPARE(visit->weightUnit, std::optional<QString>(QStringLiteral("Kilogram")));
    QCOMPARE(visit->heightUnit, std::optional<QString>(QStringLiteral("Centimeter")));
    QCOMPARE(visit->bloodGlucoseLevelUnit, std::optional<QString>(QStringLiteral("Milligrams Per Decilitre")));
    // The list itself must be present and empty. The optional is tested before its content,
    // because reading an absent one is not allowed.
    QVERIFY(visit->complaints && visit->complaints->isEmpty());
    QVERIFY(visit->prescriptionsToDelete && visit->prescriptionsToDelete->isEmpty());
    // Without a patient the visit may not be stored.
    try {
        // Has to throw. If it returned, QFAIL would leave the test on the spot; the key in the
        // exception says which message the user is to see.
        visit->validate();
        QFAIL("a visit without a patient passed");
    } catch (const ValidationException& failure) {
        QCOMPARE(failure.textKey(), std::optional<TextKey>(TextKey::patientNotSelected));
    }
}

// Each row is a weight and a height with their units and the text expected in the label: one
// decimal, or blank where no index can be worked out.
void PatientVisitEditorTest::bodyMassIndexFollowsTyping_data()
{
    QTest::addColumn<QString>("weight");
    QTest::addColumn<WeightUnit>("weightUnit");
    QTest::addColumn<QString>("height");
    QTest::addColumn<HeightUnit>("heightUnit");
    QTest::addColumn<QString>("shown");
    // 70 / (1.75 * 1.75) = 22.86, shown as 22.9.
    QTest::newRow("70 kg, 175 cm") << "70" << WeightUnit::KILOGRAM << "175" << HeightUnit::CENTIMETER << "22.9";
    // 154 lb are about 69.85 kg and 5.9 ft about 1.798 m, so 69.85 / 3.234 = 21.6. The height is a
    // decimal number of feet, not feet and inches.
    QTest::newRow("154 lb, 5.9 ft") << "154" << WeightUnit::POUND << "5.9" << HeightUnit::FEET << "21.6";
    // 69 in are 1.7526 m, and 70 / 3.0716 = 22.8.
    QTest::newRow("70 kg, 69 in") << "70" << WeightUnit::KILOGRAM << "69" << HeightUnit::INCH << "22.8";
    // 70 / (175 * 175) is about 0.002. An absurd but computable index is shown as 0.0 and not left
    // blank.
    QTest::newRow("175 read as metres") << "70" << WeightUnit::KILOGRAM << "175" << HeightUnit::METER << "0.0";
    QTest::newRow("no weight") << "" << WeightUnit::KILOGRAM << "175" << HeightUnit::CENTIMETER << "";
    QTest::newRow("no height") << "70" << WeightUnit::KILOGRAM << "" << HeightUnit::CENTIMETER << "";
    // A lone point can be typed but is not a number, so it counts like an empty field.
    QTest::newRow("only a point") << "70" << WeightUnit::KILOGRAM << "." << HeightUnit::CENTIMETER << "";
    // Dividing by a zero height would give infinity here and, in the next row, not a number; both
    // must end as a blank label.
    QTest::newRow("height zero") << "70" << WeightUnit::KILOGRAM << "0" << HeightUnit::CENTIMETER << "";
    QTest::newRow("both zero") << "0" << WeightUnit::KILOGRAM << "0" << HeightUnit::CENTIMETER << "";
}

// The texts are typed before the units are chosen, so the label has to follow the unit boxes as
// well as the fields. In the rows with kilogram and centimetre the boxes already stand at these
// units, and the result comes from the typing alone.
void PatientVisitEditorTest::bodyMassIndexFollowsTyping()
{
    QFETCH(QString, weight);
    QFETCH(WeightUnit, weightUnit);
    QFETCH(QString, height);
    QFETCH(HeightUnit, heightUnit);
    QFETCH(QString, shown);
    const Editor editor = newEditor();
    // The height is typed in centimetres; a unit changed afterwards does not
    // convert the text.
    type(editor->heightLineEdit, height);
    type(editor->weightLineEdit, weight);
    Utilities::select(editor->weightUnitComboBox, weightUnit);
    Utilities::select(editor->heightUnitComboBox, heightUnit);
    QCOMPARE(editor->bmiValueLabel->text(), shown);
}

// setText is a change by the program and does not bring the label up to date; only typing or
// choosing a unit does. The two fields may thus hold 70 and 175 while the label is still blank.
void PatientVisitEditorTest::bodyMassIndexIgnoresTextSetByTheProgram()
{
    const Editor editor = newEditor();
    type(editor->weightLineEdit, QStringLiteral("70"));
    editor->heightLineEdit->setText(QStringLiteral("175"));
    QCOMPARE(editor->bmiValueLabel->text(), QString());
    Utilities::select(editor->heightUnitComboBox, HeightUnit::INCH);
    // The unit change calculates from the texts as they stand: 175 in are 4.445 m, and 70 / 19.76
    // = 3.5.
    QCOMPARE(editor->bmiValueLabel->text(), QStringLiteral("3.5"));
    type(editor->heightLineEdit, QStringLiteral("69"));
    QCOMPARE(editor->bmiValueLabel->text(), QStringLiteral("22.8"));
}

// Fills the form by hand and compares the record field by field, then tries input that the fields
// must not accept.
void PatientVisitEditorTest::formToRecord()
{
    const Editor editor = newEditor();
    auto patient = std::make_shared<Patient>();
    patient->patientId = 42;
    patient->name = QStringLiteral("Huda Fathi");
    editor->showPatient(patient);
    const QDateTime when(QDate(2026, 5, 2), QTime(10, 15));
    Utilities::showDate(editor->patientVisitDateTimeEdit, when);
    type(editor->temperatureLineEdit, QStringLiteral("37"));
    Utilities::select(editor->temperatureUnitComboBox, TemperatureUnit::FAHRENHEIT);
    type(editor->pulseRateLineEdit, QStringLiteral("80"));
    Utilities::select(editor->pulseRateTypeComboBox, PulseRateType::REGULAR);
    type(editor->systolicBloodPressureLineEdit, QStringLiteral("120"));
    type(editor->diastolicBloodPressureLineEdit, QStringLiteral("80"));
    type(editor->weightLineEdit, QStringLiteral("70"));
    type(editor->heightLineEdit, QStringLiteral("1.75"));
    Utilities::select(editor->heightUnitComboBox, HeightUnit::METER);
    type(editor->respiratoryRateLineEdit, QStringLiteral("18"));
    type(editor->oxygenSaturationLineEdit, QStringLiteral("98"));
    // The second entry of the box, expected below as level 0.
    editor->painLevelComboBox->setCurrentIndex(1);
    type(editor->bloodGlucoseLineEdit, QStringLiteral("95.5"));
    // The blanks at both ends and the line break must reach the record; the note is not trimmed.
    editor->notePlainTextEdit->setPlainText(QStringLiteral(" first\nsecond "));

    const std::shared_ptr<PatientVisit> visit = editor->createPatientVisit();
    QCOMPARE(visit->patientId, std::optional<qint64>(42));
    QCOMPARE(visit->visitDate, std::optional<QDateTime>(when));
    QCOMPARE(visit->temperature, std::optional<int>(37));
    QCOMPARE(visit->temperatureUnit, std::optional<QString>(QStringLiteral("Fahrenheit")));
    QCOMPARE(visit->pulseRate, std::optional<int>(80));
    QCOMPARE(visit->pulseRateType, std::optional<QString>(QStringLiteral("Regular")));
    QCOMPARE(visit->systolicBloodPressure, std::optional<int>(120));
    QCOMPARE(visit->diastolicBloodPressure, std::optional<int>(80));
    QCOMPARE(visit->weight, std::optional<int>(70));
    QCOMPARE(visit->height, std::optional<float>(1.75f));
    QCOMPARE(visit->heightUnit, std::optional<QString>(QStringLiteral("Meter")));
    QCOMPARE(visit->respiratoryRate, std::optional<int>(18));
    QCOMPARE(visit->oxygenSaturation, std::optional<int>(98));
    QCOMPARE(visit->painLevel, std::optional<int>(0));
    QCOMPARE(visit->bloodGlucoseLevel, std::optional<float>(95.5f));
    QCOMPARE(visit->notes, std::optional<QString>(QStringLiteral(" first\nsecond ")));
    // The height was typed while the unit was still centimetres. After the change to metres the
    // same text counts as 1.75 m: 70 / 3.0625 = 22.86.
    QCOMPARE(editor->bmiValueLabel->text(), QStringLiteral("22.9"));
    // Reports a refusal by throwing, so no comparison is needed: an exception would fail the test.
    visit->validate();

    // The rules keep out what the record could not read.
    type(editor->temperatureLineEdit, QStringLiteral("20a1"));
    // The letter alone is refused, and the digits before and after it stay.
    QCOMPARE(editor->temperatureLineEdit->text(), QStringLiteral("201"));
    type(editor->weightLineEdit, QStringLiteral("1,000"));
    // The grouping comma is dropped in the same way, so the field holds digits that can be read as
    // a number.
    QCOMPARE(editor->weightLineEdit->text(), QStringLiteral("1000"));
    type(editor->heightLineEdit, QStringLiteral("1.755"));
    QCOMPARE(editor->heightLineEdit->text(), QStringLiteral("1.75"));
    type(editor->bloodGlucoseLineEdit, QStringLiteral("5.55"));
    // "5.55" has four characters, which is within the field's length of four. The last 5 is
    // refused because of the number of decimals, not the length.
    QCOMPARE(editor->bloodGlucoseLineEdit->text(), QStringLiteral("5.5"));
}

void PatientVisitEditorTest::bloodPressureLeftOfTheSlashIsSystolic_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("English") << Language::ENGLISH;
    QTest::newRow("Arabic") << Language::ARABIC;
}

// The form is mirrored in Arabic, and the field named diastolic then stands at the left. Since the
// reading left of the slash is the systolic one in both languages, the editor has to assign the
// two readings by position and not by the fields' names.
void PatientVisitEditorTest::bloodPressureLeftOfTheSlashIsSystolic()
{
    QFETCH(Language, language);
    UiFixture::useLanguage(language);
    const Editor editor = newEditor();
    editor->show();
    // Positions are compared next, and they are dependable only after the shown window has been
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QLineEdit* left = editor->systolicBloodPressureLineEdit;
    QLineEdit* right = editor->diastolicBloodPressureLineEdit;
    // Both positions are expressed in the editor's coordinates, because x alone is relative to
    // each field's own parent.
    if (left->mapTo(editor.get(), QPoint()).x() > right->mapTo(editor.get(), QPoint()).x())
        std::swap(left, right);
    // True on both sides in Arabic and false on both in English, so this fails if the layout was
    // not mirrored, or mirrored in the wrong language.
    QCOMPARE(left == editor->diastolicBloodPressureLineEdit, language == Language::ARABIC);
    type(left, QStringLiteral("120"));
    type(right, QStringLiteral("80"));
    const std::shared_ptr<PatientVisit> visit = editor->createPatientVisit();
    QCOMPARE(visit->systolicBloodPressure, std::optional<int>(120));
    QCOMPARE(visit->diastolicBloodPressure, std::optional<int>(80));

    // Shown again, each reading goes back where it was typed.
    const Editor shown = newEditor();
    shown->populateViewsWithPatientVisit(*visit);
    // Showing must use the same assignment as reading. If only one of them followed the language,
    // a visit opened and saved in Arabic would swap its two readings.
    QCOMPARE((language == Language::ARABIC ? shown->diastolicBloodPressureLineEdit
                                           : shown->systolicBloodPressureLineEdit)->text(),
             QStringLiteral("120"));
}

// Both directions in both languages, since the order of the fields on the screen and the order in
// which Tab visits them are separate matters.
void PatientVisitEditorTest::tabReachesTheSystolicReadingFirst_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<bool>("backwards");
    QTest::newRow("English, Tab") << Language::ENGLISH << false;
    QTest::newRow("English, Shift+Tab") << Language::ENGLISH << true;
    QTest::newRow("Arabic, Tab") << Language::ARABIC << false;
    QTest::newRow("Arabic, Shift+Tab") << Language::ARABIC << true;
}

// The readings typed in the order Tab walks them, systolic first (Shift+Tab
// the other way round), are stored as typed in either language.
void PatientVisitEditorTest::tabReachesTheSystolicReadingFirst()
{
    QFETCH(Language, language);
    QFETCH(bool, backwards);
    UiFixture::useLanguage(language);
    const Editor editor = newEditor();
    editor->show();
    // Keyboard focus works only in the active window; without it focusWidget could be null in the
    // lines below.
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    const Qt::KeyboardModifier modifier = backwards ? Qt::ShiftModifier : Qt::NoModifier;
    // Starts on the neighbour of the pair: the pulse rate type comes just before the two readings
    // and the weight just after them. One key press then has to land on the first reading of the
    // chosen direction.
    QWidget* before = backwards ? static_cast<QWidget*>(editor->weightLineEdit) : editor->pulseRateTypeComboBox;
    before->setFocus(Qt::OtherFocusReason);
    // Qt takes Tab together with Shift as a step backwards.
    QTest::keyClick(before, Qt::Key_Tab, modifier);
    // Going backwards the diastolic field is met first, so 82 is typed before 125.
    const QStringList readings = backwards ? QStringList{QStringLiteral("82"), QStringLiteral("125")}
                                           : QStringList{QStringLiteral("125"), QStringLiteral("82")};
    // Types into whichever field has the focus instead of naming it, since the order of the fields
    // is what is being tested.
    QTest::keyClicks(QApplication::focusWidget(), readings.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifier);
    QTest::keyClicks(QApplication::focusWidget(), readings.last());
    const std::shared_ptr<PatientVisit> visit = editor->createPatientVisit();
    QCOMPARE(visit->systolicBloodPressure, std::optional<int>(125));
    QCOMPARE(visit->diastolicBloodPressure, std::optional<int>(82));
    // The systolic reading stands at the left of the slash.
    QLineEdit* left = editor->systolicBloodPressureLineEdit;
    QLineEdit* right = editor->diastolicBloodPressureLineEdit;
    // After the swap, left and right name the fields by their place on the screen, whatever the
    // language.
    if (left->mapTo(editor.get(), QPoint()).x() > right->mapTo(editor.get(), QPoint()).x())
        std::swap(left, right);
    QCOMPARE(left->text(), QStringLiteral("125"));
    QCOMPARE(right->text(), QStringLiteral("82"));
}

void PatientVisitEditorTest::recordToFormAndBack_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("English") << Language::ENGLISH;
    QTest::newRow("Arabic") << Language::ARABIC;
}

// Shows a stored visit and reads the form into an empty one; the two must agree field by field. In
// Arabic this also proves that the unit names in the record stay English although the window is in
// another language.
void PatientVisitEditorTest::recordToFormAndBack()
{
    QFETCH(Language, language);
    UiFixture::useLanguage(language);
    const std::shared_ptr<PatientVisit> stored = storedVisit();
    const Editor editor = newEditor();
    auto patient = std::make_shared<Patient>();
    patient->patientId = 9;
    patient->name = QStringLiteral("Omar");
    // The visit holds only the patient's key, so the patient with his name is shown by a call of
    // its own. Key 9 is the one in storedVisit, so both sources agree when patientId is compared.
    editor->showPatient(patient);
    editor->populateViewsWithPatientVisit(*stored);
    QCOMPARE(editor->heightLineEdit->text(), QStringLiteral("1.75"));
    QCOMPARE(editor->bloodGlucoseLineEdit->text(), QStringLiteral("5.5"));
    QCOMPARE(editor->complaintsTableView->model()->rowCount(), 2);

    PatientVisit again;
    // Starts from an empty record, so each value compared below was written by this call and none
    // is left from loading.
    editor->updatePatientVisit(again);
    QCOMPARE(again.patientId, stored->patientId);
    QCOMPARE(again.visitDate, stored->visitDate);
    QCOMPARE(again.temperature, stored->temperature);
    QCOMPARE(again.temperatureUnit, stored->temperatureUnit);
    QCOMPARE(again.pulseRate, stored->pulseRate);
    QCOMPARE(again.pulseRateType, stored->pulseRateType);
    QCOMPARE(again.systolicBloodPressure, stored->systolicBloodPressure);
    QCOMPARE(again.diastolicBloodPressure, stored->diastolicBloodPressure);
    QCOMPARE(again.weight, stored->weight);
    QCOMPARE(again.weightUnit, stored->weightUnit);
    QCOMPARE(again.height, stored->height);
    QCOMPARE(again.heightUnit, stored->heightUnit);
    QCOMPARE(again.respiratoryRate, stored->respiratoryRate);
    QCOMPARE(again.oxygenSaturation, stored->oxygenSaturation);
    QCOMPARE(again.painLevel, stored->painLevel);
    QCOMPARE(again.bloodGlucoseLevel, stored->bloodGlucoseLevel);
    QCOMPARE(again.bloodGlucoseLevelUnit, stored->bloodGlucoseLevelUnit);
    QCOMPARE(again.notes, stored->notes);
    // The lists hold the visit's very records.
    QCOMPARE(again.complaints->size(), 2);
    // Compares addresses, so an equal copy would not do. doubleClickEditsTheRowInPlace depends on
    // this: an edit in the window changes the loaded record itself.
    QCOMPARE(again.complaints->first().get(), stored->complaints->first().get());
    QCOMPARE(again.treatments->at(1).get(), stored->treatments->at(1).get());
    QCOMPARE(again.prescriptions->size(), 2);
    // Loading a visit must not mark anything for deletion.
    QVERIFY(again.complaintsToDelete->isEmpty());
}

// Each row is a stored height and the text it must appear as. That text has to read back as
// exactly the same number, even where it is longer than anything a user could type.
void PatientVisitEditorTest::storedNumbersShowAsTheyReadBack_data()
{
    QTest::addColumn<float>("height");
    QTest::addColumn<QString>("shown");
    // Written with a decimal the number would be "170.0", and cut to four characters it would end
    // in a bare point.
    QTest::newRow("whole, no point dangling") << 170.0f << "170";
    QTest::newRow("whole, the height of the note") << 175.0f << "175";
    QTest::newRow("two decimals") << 1.75f << "1.75";
    // Five characters. Cut to the four that can be typed, it would read back as 172 and change the
    // stored height without anyone touching the field.
    QTest::newRow("longer than the field, whole") << 172.5f << "172.5";
    QTest::newRow("thousands, no fraction") << 1000.0f << "1000";
    // All eight digits are kept in the exponent form. A float holds this whole number exactly, so
    // a shorter text would read back as another value.
    QTest::newRow("exponent form, whole") << 12345678.0f << "1.2345678E7";
    // Neither infinity nor the next value can be written as a number in the field, so both show as
    // blank and come back as no height.
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << "";
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "";
}

void PatientVisitEditorTest::storedNumbersShowAsTheyReadBack()
{
    QFETCH(float, height);
    QFETCH(QString, shown);
    PatientVisit visit;
    visit.height = height;
    visit.heightUnit = QStringLiteral("Centimeter");
    const Editor editor = newEditor();
    editor->populateViewsWithPatientVisit(visit);
    QCOMPARE(editor->heightLineEdit->text(), shown);
    const std::shared_ptr<PatientVisit> again = editor->createPatientVisit();
    // A blank field must give no value. Otherwise the comparison is exact, without a tolerance.
    if (shown.isEmpty())
        QCOMPARE(again->height, std::nullopt);
    else
        QCOMPARE(again->height, std::optional<float>(height));
}

// The blood glucose field holds four characters too: 126 reads as the value.
void PatientVisitEditorTest::storedGlucoseShowsWithoutADanglingPoint()
{
    // "126.0" has five characters, so a text limited to four would end as "126.".
    PatientVisit visit;
    visit.bloodGlucoseLevel = 126.0f;
    visit.bloodGlucoseLevelUnit = QStringLiteral("Milligrams Per Decilitre");
    const Editor editor = newEditor();
    editor->populateViewsWithPatientVisit(visit);
    QCOMPARE(editor->bloodGlucoseLineEdit->text(), QStringLiteral("126"));
    // The limit for typing must still be in force after a stored value has been shown.
    QCOMPARE(editor->bloodGlucoseLineEdit->maxLength(), 4);
    QCOMPARE(editor->createPatientVisit()->bloodGlucoseLevel, std::optional<float>(126.0f));
}

// Replaces the patient dialog by a function that yields a patient at the first call and an empty
// list at the second, as a cancelled choice would. The empty result must not wipe out the patient
// chosen before.
void PatientVisitEditorTest::patientChooserKeepsTheFirstChoiceOnCancel()
{
    auto first = std::make_shared<Patient>();
    first->patientId = 1;
    first->name = QStringLiteral("Salma Nabil");
    int calls = 0;
    PatientVisitDialog::patientChooser([&](QList<std::shared_ptr<Patient>>& patients, QWidget*) {
        // Emptied at each call, so the second one returns nothing even if the caller passed a list
        // that still held the first patient.
        patients.clear();
        if (++calls == 1)
            patients.append(first);
    });
    const Editor editor = newEditor();
    editor->choosePatientButton->click();
    QCOMPARE(editor->selectedPatientLabel->text(), QStringLiteral("Salma Nabil"));
    editor->choosePatientButton->click();
    // Without this count the test would also pass if the second click had not asked at all.
    QCOMPARE(calls, 2);
    QCOMPARE(editor->selectedPatientLabel->text(), QStringLiteral("Salma Nabil"));
    QCOMPARE(editor->createPatientVisit()->patientId, std::optional<qint64>(1));
}

// With no replacement set, because init cleared it, the button has to open the real dialog, and
// the patient picked there must reach both the label and the record.
void PatientVisitEditorTest::chooseOpensThePatientChooser()
{
    Patient stored;
    stored.patientId = 77;
    stored.name = QStringLiteral("Karim Hassan");
    stored.gender = QStringLiteral("Male");
    // The key is set beforehand, so the test knows which one to expect in the record.
    PatientDAO::instance()->copy(stored);
    const Editor editor = newEditor();
    int met = 0;
    whenModal<ChoosePatientDialog>(
        [](ChoosePatientDialog* chooser) {
            QTest::keyClicks(chooser->searchLineEdit, QStringLiteral("Karim"));
            // The search typed before must have brought the patient to row 0; OK then takes the
            // current row.
            chooser->patientsTableView->setCurrentIndex(chooser->patientsTableView->model()->index(0, 0));
            chooser->okButton->click();
        },
        &met);
    editor->choosePatientButton->click();
    QCOMPARE(met, 1);
    QCOMPARE(editor->selectedPatientLabel->text(), QStringLiteral("Karim Hassan"));
    QCOMPARE(editor->createPatientVisit()->patientId, std::optional<qint64>(77));
}

// Takes a template from its chooser while the note already has text. The typed text has to stay,
// with the template following on a line of its own.
void PatientVisitEditorTest::templateTextIsAppendedAsAParagraph()
{
    // Placed in the cache before the chooser opens, where it is then picked as row 0.
    cacheTemplate(TemplateType::PATIENT_VISIT, QStringLiteral("Follow up in a week"));
    const Editor editor = newEditor();
    editor->notePlainTextEdit->setPlainText(QStringLiteral("Typed"));
    editor->patientVisitTemplatesButton->click();
    ChooseTemplateDialog* chooser = nullptr;
    // The click returns while the chooser is still open, so whenModal is not used here; the
    // visible chooser is looked up among the top-level windows instead.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<ChooseTemplateDialog*>(window); candidate && candidate->isVisible())
            chooser = candidate;
    }
    QVERIFY(chooser != nullptr);
    chooser->templatesListView->selectionModel()->select(chooser->templatesListView->model()->index(0, 0),
                                                         QItemSelectionModel::Select);
    chooser->okButton->click();
    // The expected note includes the blank that follows the template text.
    QCOMPARE(editor->notePlainTextEdit->toPlainText(), QStringLiteral("Typed\nFollow up in a week "));
}

// A field is changed first, because an untouched form would give no reason for a question. Cancel
// must drop the change without a message.
void PatientVisitEditorTest::cancelClosesWithoutAsking()
{
    const Editor editor = newEditor();
    editor->show();
    type(editor->temperatureLineEdit, QStringLiteral("37"));
    editor->cancelButton->click();
    QVERIFY(!editor->isVisible());
    QVERIFY(user().messages.isEmpty());
}

// OK adds one row, Cancel adds none. The counter reaches 2 only if the second dialog appeared as
// well, so the unchanged row count is not due to a button that did nothing.
void PatientVisitEditorTest::addComplaintTakesOnlyAConfirmedRecord()
{
    const Editor editor = newEditor();
    int met = 0;
    whenModal<AddComplaintDialog>(
        [](AddComplaintDialog* dialog) {
            // The entry shown as "Cough", which has the preset key 12 in
            // doubleClickEditsTheRowInPlace.
            dialog->complaintComboBox->setCurrentIndex(2);
            dialog->notePlainTextEdit->setPlainText(QStringLiteral("since yesterday"));
            dialog->okButton->click();
        },
        &met);
    editor->addComplaintButton->click();
    QCOMPARE(met, 1);
    QCOMPARE(editor->complaintsTableView->model()->rowCount(), 1);
    // The first column shows the name that belongs to the preset, the second the note.
    QCOMPARE(editor->complaintsTableView->model()->index(0, 0).data().toString(), QStringLiteral("Cough"));
    QCOMPARE(editor->complaintsTableView->model()->index(0, 1).data().toString(), QStringLiteral("since yesterday"));

    whenModal<AddComplaintDialog>([](AddComplaintDialog* dialog) { dialog->cancelButton->click(); }, &met);
    editor->addComplaintButton->click();
    QCOMPARE(met, 2);
    QCOMPARE(editor->complaintsTableView->model()->rowCount(), 1);
}

// The dialog works on the record held by the table, and that is the loaded visit's own. The change
// from preset 11 to 12 must therefore appear in the stored visit and in the row, without reading
// the form.
void PatientVisitEditorTest::doubleClickEditsTheRowInPlace()
{
    const std::shared_ptr<PatientVisit> stored = storedVisit();
    const Editor editor = newEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->populateViewsWithPatientVisit(*stored);
    QTableView* view = editor->complaintsTableView;
    // Gives the edit a row to work on, which also enables the button.
    view->setCurrentIndex(view->model()->index(0, 0));
    QVERIFY(editor->editComplaintButton->isEnabled());
    int met = 0;
    whenModal<EditComplaintDialog>(
        [](EditComplaintDialog* dialog) {
            QCOMPARE(dialog->complaintComboBox->currentText(), QStringLiteral("Headache"));
            dialog->complaintComboBox->setCurrentIndex(2);
            dialog->okButton->click();
        },
        &met);
    // Emitted directly, so the test does not depend on where the row lies on the screen.
    emit view->doubleClicked(view->model()->index(0, 0));
    QCOMPARE(met, 1);
    QCOMPARE(stored->complaints->first()->complaintPresetId, std::optional<qint64>(12));
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("Cough"));
}

void PatientVisitEditorTest::editWithoutCurrentRowAsksForASelection_data()
{
    QTest::addColumn<int>("list");
    QTest::newRow("complaints") << 0;
    QTest::newRow("investigations") << 1;
    QTest::newRow("diagnoses") << 2;
    QTest::newRow("treatments") << 3;
    QTest::newRow("prescriptions") << 4;
}

// Asking to edit with no current row must bring a message and no dialog, for each of the five
// lists.
void PatientVisitEditorTest::editWithoutCurrentRowAsksForASelection()
{
    QFETCH(int, list);
    const Editor editor = newEditor();
    editor->populateViewsWithPatientVisit(*storedVisit());
    // The order has to match the numbers in the data rows: 0 is complaints, 4 is prescriptions.
    QPushButton* const buttons[] = {editor->editComplaintButton, editor->editInvestigationButton,
                                    editor->editDiagnosisButton, editor->editTreatmentButton,
                                    editor->editPrescriptionButton};
    int met = 0;
    // An edit dialog opened by mistake is closed at once, and counted.
    QTimer::singleShot(0, [&met] {
        // When no modal window is open the cast gives null and nothing is counted, which is the
        // expected outcome.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++met;
            dialog->reject();
        }
    });
    // Enabled by force, since a disabled button would ignore the click and the check behind it
    // could not be reached.
    buttons[list]->setEnabled(true);
    buttons[list]->click();
    QCOMPARE(user().messages.size(), 1);
    QCOMPARE(user().messages.first().text, QStringLiteral("You need to select an item first"));
    // Lets the zero timer fire if nothing has run the event loop yet. It must happen before the
    // function ends, because the timer's function refers to the local counter.
    QCoreApplication::processEvents();
    QCOMPARE(met, 0);
}

// Removing an item that has a key puts it in the matching list of items to delete; an item that
// was never stored just disappears. Both cases are mixed in one removal, for tables and for the
// list view of the treatments.
void PatientVisitEditorTest::removalKeepsOnlyStoredRecords()
{
    const std::shared_ptr<PatientVisit> stored = storedVisit();
    const Editor editor = newEditor();
    editor->populateViewsWithPatientVisit(*stored);
    // Has no key, so for the editor it is new. It becomes the third row, below complaints 101 and
    // 102.
    auto added = std::make_shared<Complaint>();
    added->complaintPresetId = 12;
    static_cast<MyQTableModel<Complaint>*>(editor->complaintsTableView->model())->add(added);

    // Nothing selected: nothing happens.
    editor->removeComplaintButton->setEnabled(true);
    // The button is enabled by hand, so the click does reach the editor and it is the empty
    // selection that stops it.
    editor->removeComplaintButton->click();
    QCOMPARE(editor->complaintsTableView->model()->rowCount(), 3);

    // A stored row and the new one.
    editor->complaintsTableView->setCurrentIndex(editor->complaintsTableView->model()->index(2, 0));
    // Done after the current row is set, because setting it through the view changes the selection
    // too. Rows 0 and 2 are complaint 101 and the new one; 102 between them has to stay.
    selectRows(editor->complaintsTableView, {0, 2});
    editor->removeComplaintButton->click();
    // Several prescriptions at once.
    selectRows(editor->prescriptionsTableView, {0, 1});
    editor->removePrescriptionButton->setEnabled(true);
    // Taking out row 0 moves row 1 up, so removing several rows must not go wrong over shifted
    // positions. The empty list checked below shows that both went.
    editor->removePrescriptionButton->click();
    // One treatment of the list view.
    selectRows(editor->treatmentsListView, {1});
    editor->removeTreatmentButton->setEnabled(true);
    editor->removeTreatmentButton->click();
    // One complaint is left after the removal, and it can still be edited.
    QVERIFY(editor->editComplaintButton->isEnabled());

    const std::shared_ptr<PatientVisit> visit = editor->createPatientVisit();
    QCOMPARE(visit->complaints->size(), 1);
    QCOMPARE(visit->complaints->first()->complaintId, std::optional<qint64>(102));
    // Two complaints were removed, but only 101 had a key, so one entry is listed and not two.
    QCOMPARE(visit->complaintsToDelete->size(), 1);
    QCOMPARE(visit->complaintsToDelete->first()->complaintId, std::optional<qint64>(101));
    QVERIFY(visit->prescriptions->isEmpty());
    QCOMPARE(visit->prescriptionsToDelete->size(), 2);
    QCOMPARE(visit->treatments->size(), 1);
    QCOMPARE(visit->treatments->first()->treatmentDescription, std::optional<QString>(QStringLiteral("Rest")));
    QCOMPARE(visit->treatmentsToDelete->size(), 1);
    QCOMPARE(visit->treatmentsToDelete->first()->treatmentId, std::optional<qint64>(402));
    // Lists from which nothing was removed must stay empty, so a removal is not entered under the
    // wrong kind of item.
    QVERIFY(visit->investigationsToDelete->isEmpty());
    QVERIFY(visit->diagnosesToDelete->isEmpty());
}

// A new investigation takes over the date in the editor. A date in the past is used, because with
// today's date the test could not tell it from the current time.
void PatientVisitEditorTest::newInvestigationStartsAtTheVisitDate()
{
    const Editor editor = newEditor();
    const QDateTime visitDate(QDate(2025, 11, 3), QTime(8, 45));
    Utilities::showDate(editor->patientVisitDateTimeEdit, visitDate);
    // Stays empty if the dialog never appears, and then the comparison below fails; no counter is
    // needed here.
    std::optional<QDateTime> shown;
    whenModal<AddInvestigationDialog>([&shown](AddInvestigationDialog* dialog) {
        shown = Utilities::dateOf(dialog->investigationDateTimeEdit);
        dialog->cancelButton->click();
    });
    editor->addInvestigationButton->click();
    QCOMPARE(shown, std::optional<QDateTime>(visitDate));
    QCOMPARE(editor->investigationsTableView->model()->rowCount(), 0);
}

void PatientVisitEditorTest::buildsACompleteVisitThroughTheItemDialogs_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("English") << Language::ENGLISH;
    QTest::newRow("Arabic") << Language::ARABIC;
}

// Adds one item of each kind through its dialog, confirming each with OK, and then checks the
// record as a whole. In Arabic the type of the investigation must still be stored under its
// English name.
void PatientVisitEditorTest::buildsACompleteVisitThroughTheItemDialogs()
{
    QFETCH(Language, language);
    UiFixture::useLanguage(language);
    QTemporaryDir folder;
    const QString scan = folder.filePath(QStringLiteral("chest x-ray.png"));
    {
        // Closed at the end of this block, so the bytes are on disk before the dialog reads the
        // file.
        QFile file(scan);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("scan bytes");
    }
    const Editor editor = newEditor();
    // A key is enough: without a patient validate would refuse the visit, as
    // startsEmptyWithItsDefaults shows.
    auto patient = std::make_shared<Patient>();
    patient->patientId = 3;
    editor->showPatient(patient);
    int met = 0;

    whenModal<AddComplaintDialog>(
        [](AddComplaintDialog* dialog) {
            dialog->complaintComboBox->setCurrentIndex(1);
            dialog->okButton->click();
        },
        &met);
    editor->addComplaintButton->click();
    // Set before the dialog opens, because the file is chosen by a click inside it.
    user().answerFileDialog(scan);
    whenModal<AddInvestigationDialog>(
        [](AddInvestigationDialog* dialog) {
            dialog->investigationNameLineEdit->setText(QStringLiteral("Chest X-ray"));
            // Expected below as "Radiology" in both languages.
            dialog->investigationTypeComboBox->setCurrentIndex(2);
            dialog->chooseInvestigationFileButton->click();
            dialog->okButton->click();
        },
        &met);
    editor->addInvestigationButton->click();
    whenModal<AddDiagnosisDialog>(
        [](AddDiagnosisDialog* dialog) {
            // The entry whose preset key is 22, checked in the record.
            dialog->diagnosisComboBox->setCurrentIndex(2);
            dialog->okButton->click();
        },
        &met);
    editor->addDiagnosisButton->click();
    whenModal<AddTreatmentDialog>(
        [](AddTreatmentDialog* dialog) {
            dialog->treatmentPlainTextEdit->setPlainText(QStringLiteral("Rest for three days"));
            dialog->okButton->click();
        },
        &met);
    editor->addTreatmentButton->click();
    whenModal<AddPrescriptionDialog>(
        [](AddPrescriptionDialog* dialog) {
            // The entry with preset key 31, shown in the table as "Aspirin".
            dialog->medicineComboBox->setCurrentIndex(1);
            dialog->instructionLineEdit->setText(QStringLiteral("Twice a day"));
            dialog->okButton->click();
        },
        &met);
    editor->addPrescriptionButton->click();
    // One for each kind of item; all five dialogs share the counter, so a missing one shows up
    // here.
    QCOMPARE(met, 5);
    QVERIFY(user().messages.isEmpty());

    const std::shared_ptr<PatientVisit> visit = editor->createPatientVisit();
    visit->validate();
    QCOMPARE(visit->complaints->size(), 1);
    QCOMPARE(visit->diagnoses->first()->diagnosisPresetId, std::optional<qint64>(22));
    QCOMPARE(visit->treatments->size(), 1);
    QCOMPARE(visit->prescriptions->first()->medicinePresetId, std::optional<qint64>(31));
    const std::shared_ptr<Investigation> investigation = visit->investigations->first();
    QCOMPARE(investigation->investigationType, std::optional<QString>(QStringLiteral("Radiology")));
    QCOMPARE(investigation->investigationFiles->size(), 1);
    // The name is kept without its folder and with the blank inside it. The next check shows that
    // the content itself is in the record, not just a reference to the file.
    QCOMPARE(investigation->investigationFiles->first()->fileName, std::optional<QString>(QStringLiteral("chest x-ray.png")));
    QCOMPARE(investigation->investigationFiles->first()->file, std::optional<QByteArray>("scan bytes"));
    QCOMPARE(editor->prescriptionsTableView->model()->index(0, 0).data().toString(), QStringLiteral("Aspirin"));
}

QTEST_MAIN(PatientVisitEditorTest)
#include "tst_ui_patient_visit_editor.moc"
