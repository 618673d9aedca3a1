/*
 * Drives the dialogs that add and edit a visit's complaints, diagnoses, investigations, treatments
 * and prescriptions the way a user would: fill the widgets, click, then compare the record, the
 * widgets and the recorded messages. The add dialogs append to a list the test passes in; the edit
 * dialogs write into the shared record they are given, once OK has accepted the form. One fixture
 * serves the whole run and is made ready before each data row. It stands in for the user, so a
 * file dialog's answer or a modal dialog's handler has to be in place before the click or
 * selection that opens it.
 */
#include "UiFixture.h"
#include "VisitFixture.h"

#include "bean/ApplicationState.h"
#include "database/dao/PresetDAO.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/Prescription.h"
#include "database/model/Treatment.h"
#include "enumeration/Language.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"
#include "userinterface/visititems/AddComplaintDialog.h"
#include "userinterface/visititems/AddDiagnosisDialog.h"
#include "userinterface/visititems/AddInvestigationDialog.h"
#include "userinterface/visititems/AddPrescriptionDialog.h"
#include "userinterface/visititems/AddTreatmentDialog.h"
#include "userinterface/visititems/ChooseMedicineDialog.h"
#include "userinterface/visititems/EditComplaintDialog.h"
#include "userinterface/visititems/EditDiagnosisDialog.h"
#include "userinterface/visititems/EditInvestigationDialog.h"
#include "userinterface/visititems/EditPrescriptionDialog.h"
#include "userinterface/visititems/EditTreatmentDialog.h"
#include "userinterface/visititems/PrescriptionDialog.h"
#include "userinterface/visititems/VisitItemFrame.h"
#include "userinterface/visits/PatientVisitDialog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace VisitFixture;

namespace {

// The add dialogs' checks, each case a form filled so far.
enum class Form {
    ComplaintEmpty,
    DiagnosisNoneChosen,
    DiagnosisEmptyEntry,
    TreatmentBlank,
    PrescriptionEmpty,
    PrescriptionNoInstruction,
    PrescriptionBlankInstruction,
    // From here on the order of the values counts: the test compares them with >=, so each later
    // investigation form also gets what the earlier steps filled in. A new value has to go where
    // its filled fields belong.
    InvestigationEmpty,
    InvestigationBlankName,
    InvestigationNoType,
    InvestigationNoDate,
    InvestigationNoFile,
};

// The five kinds of item.
enum class Kind { Complaint, Diagnosis, Investigation, Treatment, Prescription };

// Makes a file of exactly the given length, as the tests look at names and sizes but not at this
// content. Returns a null string if the file can't be opened or resized. The file lives as long as
// the temporary folder, so the folder has to outlast every dialog that is to read it.
QString writeFile(const QTemporaryDir& folder, const QString& name, qint64 size)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return QString();
    return path;
}

// What a user reads in the window: title, texts, placeholders, tool tips,
// tab texts.
QStringList visibleTexts(QWidget* window)
{
    // The title belongs to the window itself, which findChildren does not return, so it is put in
    // first.
    QStringList texts{window->windowTitle()};
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Any widget can have a tool tip, so it is taken before the chain below, which picks one
        // further text by widget class. Unset texts come in as empty strings and do no harm to a
        // search for letters.
        texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->placeholderText();
        else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int tab = 0; tab < tabs->count(); ++tab)
                texts << tabs->tabText(tab);
    }
    // Combo box entries and the contents of line edits are not collected. They are data, such as
    // medicine names in Latin letters, and would fail a check meant for the translated texts.
    return texts;
}

} // namespace

// Qt Test runs the private slots: initTestCase once at the start, init before each test function
// and again before each of its data rows, cleanupTestCase once at the end. A slot ending in _data
// fills the table for the slot of the same name without that ending.
class VisitItemDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // If the fixture does not start, the failed check here keeps Qt Test from running the tests at
    // all, as they could not work without it.
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init()
    {
        // The tests count messages from zero and expect known presets in the boxes: complaints 11
        // Headache and 12 Cough, diagnosis 21 Diabetes, medicines 31 Aspirin and 32 Paracetamol.
        // The fixture is shared, so that state has to be back in place before each row.
        beginTest(m_fixture);
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void addReportsTheFirstMissingValue_data();
    void addReportsTheFirstMissingValue();
    void failedEditThenCancelLeavesTheRecord_data();
    void failedEditThenCancelLeavesTheRecord();
    void editChangesTheVeryRecord();
    void editKeepsAPresetThisComputerHasNotCached_data();
    void editKeepsAPresetThisComputerHasNotCached();
    void newFileReplacesTheFirstFileInPlace();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void unreadableChoiceKeepsTheHeldFile();
    void prescriptionShowsItsNumbersAsStored();
    void medicineBoxShowsTheMedicineItHolds_data();
    void medicineBoxShowsTheMedicineItHolds();
    void instructionTemplateGoesStraightBehindTheText();
    void addNewPresetChoosesTheStoredPreset();
    void addNewPresetCancelledLeavesTheEmptyEntry();
    void chosenMedicineMissingFromTheCacheChoosesNothing();
    void inArabicEveryWindowIsRightToLeftAndShowsNoEnglish();

private:
    RecordingUserInteraction& user() { return m_fixture.user(); }

    UiFixture m_fixture;
};

// Each row pairs a form with the one message that OK must give. The investigation rows show the
// order of its checks: name, type, date, file; each row fills in one more value than the message
// before it asked for.
void VisitItemDialogsTest::addReportsTheFirstMissingValue_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("message");
    // QTest turns the plain literal into a QString, which the second column needs. The types
    // streamed here, those of addColumn and those of QFETCH have to agree, or the row fails at run
    // time.
    QTest::newRow("complaint") << Form::ComplaintEmpty << "You need to select the complaint first";
    QTest::newRow("diagnosis, nothing current") << Form::DiagnosisNoneChosen << "You need to select the diagnosis";
    QTest::newRow("diagnosis, empty entry") << Form::DiagnosisEmptyEntry << "You need to select the diagnosis";
    QTest::newRow("treatment of blanks") << Form::TreatmentBlank << "You need to specify the treatment";
    QTest::newRow("prescription") << Form::PrescriptionEmpty << "You need to specify the medicine";
    QTest::newRow("prescription, medicine only") << Form::PrescriptionNoInstruction
                                                 << "You need to specify the instruction";
    QTest::newRow("prescription, blank instruction") << Form::PrescriptionBlankInstruction
                                                     << "You need to specify the instruction";
    QTest::newRow("investigation") << Form::InvestigationEmpty << "You need to enter the name";
    QTest::newRow("investigation, blank name") << Form::InvestigationBlankName << "You need to enter the name";
    QTest::newRow("investigation, name") << Form::InvestigationNoType << "You need to specify the investigation type";
    QTest::newRow("investigation, no date") << Form::InvestigationNoDate << "You have to specify the date";
    QTest::newRow("investigation, no file") << Form::InvestigationNoFile << "You need to specify the file";
}

// Builds the add dialog for the row's form, fills it as far as the form says, clicks OK and
// expects one message, an open dialog and no new record. The lists for the five kinds exist in
// every row, so one check at the end covers them together.
void VisitItemDialogsTest::addReportsTheFirstMissingValue()
{
    QFETCH(Form, form);
    QFETCH(QString, message);
    std::unique_ptr<QDialog> dialog;
    QList<std::shared_ptr<Complaint>> complaints;
    QList<std::shared_ptr<Diagnosis>> diagnoses;
    QList<std::shared_ptr<Treatment>> treatments;
    QList<std::shared_ptr<Prescription>> prescriptions;
    QList<std::shared_ptr<Investigation>> investigations;
    QPushButton* ok = nullptr;
    switch (form) {
    case Form::ComplaintEmpty: {
        auto* complaint = MyQDialog::create<AddComplaintDialog>(complaints);
        dialog.reset(complaint);
        ok = complaint->okButton;
        break;
    }
    case Form::DiagnosisNoneChosen:
    case Form::DiagnosisEmptyEntry: {
        auto* diagnosis = MyQDialog::create<AddDiagnosisDialog>(diagnoses);
        // The unique_ptr takes the dialog over before the first check: QCOMPARE returns from the
        // function when it fails, and a bare pointer would leak then.
        dialog.reset(diagnosis);
        QCOMPARE(diagnosis->diagnosisComboBox->currentIndex(), -1);
        // Index -1 means nothing is current, index 0 is the empty entry that a user can pick. They
        // are different states of the box, and both must count as no diagnosis.
        if (form == Form::DiagnosisEmptyEntry)
            diagnosis->diagnosisComboBox->setCurrentIndex(0);
        ok = diagnosis->okButton;
        break;
    }
    case Form::TreatmentBlank: {
        auto* treatment = MyQDialog::create<AddTreatmentDialog>(treatments);
        dialog.reset(treatment);
        // Spaces, a line break and a tab: the text is not empty, yet it must be refused like an
        // empty one.
        treatment->treatmentPlainTextEdit->setPlainText(QStringLiteral("  \n\t "));
        ok = treatment->okButton;
        break;
    }
    case Form::PrescriptionEmpty:
    case Form::PrescriptionNoInstruction:
    case Form::PrescriptionBlankInstruction: {
        auto* prescription = MyQDialog::create<AddPrescriptionDialog>(prescriptions);
        dialog.reset(prescription);
        // Entry 0 is the empty one, so index 1 is the first real medicine. With it chosen, the
        // check for the medicine passes and the one for the instruction is reached.
        if (form != Form::PrescriptionEmpty)
            prescription->medicineComboBox->setCurrentIndex(1);
        if (form == Form::PrescriptionBlankInstruction)
            prescription->instructionLineEdit->setText(QStringLiteral("   "));
        ok = prescription->okButton;
        break;
    }
    // Takes the five investigation forms. A new form of another kind needs its own case above, or
    // it would end up here with the wrong dialog.
    default: {
        // The dialog starts with a date, so the rows about name, type and file can't fail for want
        // of one; the row about the date takes it away again below.
        auto* investigation = MyQDialog::create<AddInvestigationDialog>(
            investigations, std::optional<QDateTime>(QDateTime(QDate(2026, 1, 5), QTime(9, 0))));
        dialog.reset(investigation);
        if (form == Form::InvestigationBlankName)
            investigation->investigationNameLineEdit->setText(QStringLiteral("  "));
        // Example: InvestigationNoDate passes this test and the next, so it gets the name and a
        // type, and then loses its date. InvestigationNoType passes this one alone, and
        // InvestigationNoFile keeps the date and lacks just the file.
        if (form >= Form::InvestigationNoType)
            investigation->investigationNameLineEdit->setText(QStringLiteral("Blood count"));
        if (form >= Form::InvestigationNoDate)
            investigation->investigationTypeComboBox->setCurrentIndex(1);
        if (form == Form::InvestigationNoDate)
            Utilities::showDate(investigation->investigationDateTimeEdit, std::nullopt);
        ok = investigation->okButton;
        break;
    }
    }
    // The dialog has to be shown first: isVisible would be false for a dialog that was never
    // shown, and the check that OK left it open would mean nothing.
    dialog->show();
    ok->click();
    // One message even where several values are missing: the empty investigation form lacks name,
    // type and file, but the name alone is reported.
    QCOMPARE(user().messages.size(), 1);
    QCOMPARE(user().messages.first().text, message);
    QVERIFY(dialog->isVisible());
    QVERIFY(complaints.isEmpty() && diagnoses.isEmpty() && treatments.isEmpty() && prescriptions.isEmpty()
            && investigations.isEmpty());
}

void VisitItemDialogsTest::failedEditThenCancelLeavesTheRecord_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("complaint") << Kind::Complaint;
    QTest::newRow("diagnosis") << Kind::Diagnosis;
    QTest::newRow("investigation") << Kind::Investigation;
    QTest::newRow("treatment") << Kind::Treatment;
    QTest::newRow("prescription") << Kind::Prescription;
}

// Each row changes a form so that OK refuses it, then cancels, and the record must hold its old
// values. This fails if a dialog writes into the record before its checks have passed. Records of
// the five kinds are built in every row, though a row opens the dialog of just one; the others
// pass the final checks unchanged.
void VisitItemDialogsTest::failedEditThenCancelLeavesTheRecord()
{
    QFETCH(Kind, kind);
    auto complaint = std::make_shared<Complaint>();
    complaint->complaintId = 1;
    complaint->complaintPresetId = 11;
    complaint->notes = QStringLiteral("old note");
    auto diagnosis = std::make_shared<Diagnosis>();
    diagnosis->diagnosisPresetId = 21;
    diagnosis->notes = QStringLiteral("old note");
    auto investigation = std::make_shared<Investigation>();
    investigation->name = QStringLiteral("Blood count");
    investigation->investigationType = QStringLiteral("Laboratory");
    investigation->creationDate = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    // Kept in its own variable so that the end of the test can compare both the object in the list
    // and its bytes with what was put in.
    auto file = std::make_shared<InvestigationFile>();
    file->investigationFileId = 7;
    file->file = QByteArray("old bytes");
    file->fileName = QStringLiteral("old.png");
    investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{file};
    auto treatment = std::make_shared<Treatment>();
    treatment->treatmentDescription = QStringLiteral("Rest");
    auto prescription = std::make_shared<Prescription>();
    prescription->medicinePresetId = 31;
    prescription->instruction = QStringLiteral("Twice a day");
    prescription->medicineConcentration = 500.0f;
    prescription->medicineConcentrationUnit = QStringLiteral("Milligram");

    QTemporaryDir folder;
    std::unique_ptr<QDialog> dialog;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    switch (kind) {
    case Kind::Complaint: {
        auto* edit = MyQDialog::create<EditComplaintDialog>(complaint);
        dialog.reset(edit);
        // Shows that the form was filled from the record, here from preset id 11. Without it the
        // test could pass on a dialog that had loaded nothing.
        QCOMPARE(edit->complaintComboBox->currentText(), QStringLiteral("Headache"));
        // The empty entry makes OK fail, while the new note on the next line is a valid change. It
        // is this valid change that must not reach the record.
        edit->complaintComboBox->setCurrentIndex(0);
        edit->notePlainTextEdit->setPlainText(QStringLiteral("new note"));
        ok = edit->okButton;
        cancel = edit->cancelButton;
        break;
    }
    case Kind::Diagnosis: {
        auto* edit = MyQDialog::create<EditDiagnosisDialog>(diagnosis);
        dialog.reset(edit);
        QCOMPARE(edit->diagnosisComboBox->currentText(), QStringLiteral("Diabetes"));
        edit->diagnosisComboBox->setCurrentIndex(0);
        edit->diagnosisNotePlainTextEdit->setPlainText(QStringLiteral("new note"));
        ok = edit->okButton;
        cancel = edit->cancelButton;
        break;
    }
    case Kind::Investigation: {
        auto* edit = MyQDialog::create<EditInvestigationDialog>(investigation);
        dialog.reset(edit);
        QCOMPARE(edit->investigationFileLineEdit->text(), QStringLiteral("old.png"));
        edit->investigationNameLineEdit->clear();
        // The answer is supplied before the click, as the button asks for the file at once. The
        // emptied name makes OK fail although the new file itself is accepted.
        user().answerFileDialog(writeFile(folder, QStringLiteral("new.png"), 3));
        edit->chooseInvestigationFileButton->click();
        // The form already shows the new file, but the record must keep old.png and its bytes
        // until OK succeeds.
        QCOMPARE(edit->investigationFileLineEdit->text(), QStringLiteral("new.png"));
        ok = edit->okButton;
        cancel = edit->cancelButton;
        break;
    }
    case Kind::Treatment: {
        auto* edit = MyQDialog::create<EditTreatmentDialog>(treatment);
        dialog.reset(edit);
        QCOMPARE(edit->treatmentPlainTextEdit->toPlainText(), QStringLiteral("Rest"));
        // The treatment has this one text, so the invalid value is itself the change that must not
        // be stored.
        edit->treatmentPlainTextEdit->setPlainText(QStringLiteral(" "));
        ok = edit->okButton;
        cancel = edit->cancelButton;
        break;
    }
    case Kind::Prescription: {
        auto* edit = MyQDialog::create<EditPrescriptionDialog>(prescription);
        dialog.reset(edit);
        QCOMPARE(edit->okButton->text(), QStringLiteral("OK"));
        QCOMPARE(edit->windowTitle(), QStringLiteral("Edit Prescription"));
        edit->instructionLineEdit->clear();
        // A valid new number next to the missing instruction: the record must still say 500 after
        // the cancel, not 250.
        edit->concentrationLineEdit->setText(QStringLiteral("250"));
        ok = edit->okButton;
        cancel = edit->cancelButton;
        break;
    }
    }
    dialog->show();
    ok->click();
    // OK has to be refused with one message and leave the dialog open; otherwise the cancel below
    // would have nothing to undo.
    QCOMPARE(user().messages.size(), 1);
    QVERIFY(dialog->isVisible());
    cancel->click();
    QVERIFY(!dialog->isVisible());

    QCOMPARE(complaint->complaintPresetId, std::optional<qint64>(11));
    QCOMPARE(complaint->notes, std::optional<QString>(QStringLiteral("old note")));
    // The name is asked for as well as the id, since it is what a user reads: preset 11 must still
    // give Headache.
    QCOMPARE(complaint->displayName(), std::optional<QString>(QStringLiteral("Headache")));
    QCOMPARE(diagnosis->diagnosisPresetId, std::optional<qint64>(21));
    QCOMPARE(diagnosis->notes, std::optional<QString>(QStringLiteral("old note")));
    QCOMPARE(investigation->name, std::optional<QString>(QStringLiteral("Blood count")));
    // Compares the pointers, not the contents: the record must still hold the same file object.
    // The next two checks then make sure that the object was not altered either.
    QCOMPARE(investigation->investigationFiles->first().get(), file.get());
    QCOMPARE(file->file, std::optional<QByteArray>("old bytes"));
    QCOMPARE(file->fileName, std::optional<QString>(QStringLiteral("old.png")));
    QCOMPARE(treatment->treatmentDescription, std::optional<QString>(QStringLiteral("Rest")));
    QCOMPARE(prescription->instruction, std::optional<QString>(QStringLiteral("Twice a day")));
    QCOMPARE(prescription->medicineConcentration, std::optional<float>(500.0f));
}

// A successful edit writes into the record it was given: preset and note change, while the
// record's own id 4 and its visit id 8 stay. The caller's pointer sees the change without anything
// being handed back.
void VisitItemDialogsTest::editChangesTheVeryRecord()
{
    auto complaint = std::make_shared<Complaint>();
    complaint->complaintId = 4;
    complaint->complaintPresetId = 11;
    complaint->patientVisitId = 8;
    // The name is read once before the edit on purpose. Should the record remember it, the check
    // for Cough below would still find Headache.
    QCOMPARE(complaint->displayName(), std::optional<QString>(QStringLiteral("Headache")));
    const std::unique_ptr<EditComplaintDialog> dialog(MyQDialog::create<EditComplaintDialog>(complaint));
    dialog->show();
    // Entry 0 is the empty one and entry 1 is Headache, so index 2 is Cough with id 12.
    dialog->complaintComboBox->setCurrentIndex(2);
    dialog->notePlainTextEdit->setPlainText(QStringLiteral("  dry, at night\n"));
    dialog->okButton->click();
    QVERIFY(user().messages.isEmpty());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(complaint->complaintPresetId, std::optional<qint64>(12));
    // The note is stored as typed, with its leading blanks and the line break at the end; trimming
    // it would fail here.
    QCOMPARE(complaint->notes, std::optional<QString>(QStringLiteral("  dry, at night\n")));
    QCOMPARE(complaint->complaintId, std::optional<qint64>(4));
    QCOMPARE(complaint->patientVisitId, std::optional<qint64>(8));
    QCOMPARE(complaint->displayName(), std::optional<QString>(QStringLiteral("Cough")));

    // A preset that no list holds is kept as it is: OK keeps it.
    complaint->complaintPresetId = 99;
    const std::unique_ptr<EditComplaintDialog> again(MyQDialog::create<EditComplaintDialog>(complaint));
    // The id is asked from the box and not from the record, as the box is what OK reads. Had the
    // box fallen back to the empty entry, OK would refuse a complaint nobody touched.
    QCOMPARE(VisitItemFrame::selectedPresetId(again->complaintComboBox), std::optional<qint64>(99));
    QCOMPARE(again->notePlainTextEdit->toPlainText(), QStringLiteral("  dry, at night\n"));
    again->okButton->click();
    QVERIFY(user().messages.isEmpty());
    QCOMPARE(complaint->complaintPresetId, std::optional<qint64>(99));
}

// Each kind that picks a preset from a list comes in both ways, stored and not stored.
// Investigation and treatment are left out, as their dialogs here work with no preset id.
void VisitItemDialogsTest::editKeepsAPresetThisComputerHasNotCached_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("name");
    // Stored by another computer since this one filled its caches, or known
    // to no list at all (only by the name the record carries).
    QTest::newRow("complaint stored elsewhere") << Kind::Complaint << true << "Earache";
    QTest::newRow("complaint known nowhere") << Kind::Complaint << false << "Hiccups";
    QTest::newRow("diagnosis stored elsewhere") << Kind::Diagnosis << true << "Gout";
    QTest::newRow("diagnosis known nowhere") << Kind::Diagnosis << false << "Rickets";
    QTest::newRow("medicine stored elsewhere") << Kind::Prescription << true << "Ibuprofen";
    QTest::newRow("medicine known nowhere") << Kind::Prescription << false << "Codeine";
}

// Opens a record whose preset is not in the cached lists and clicks OK without a change. The box
// must show the preset's name and hold its id, and the record must come out with the same id.
void VisitItemDialogsTest::editKeepsAPresetThisComputerHasNotCached()
{
    QFETCH(Kind, kind);
    QFETCH(bool, stored);
    QFETCH(QString, name);
    const PresetType type = kind == Kind::Complaint   ? PresetType::COMPLAINT
                            : kind == Kind::Diagnosis ? PresetType::MEDICAL_PROBLEM
                                                      : PresetType::MEDICINE;
    // An id that no list holds unless stored.
    qint64 presetId = 990 + int(kind);
    // Rows that are not stored keep the id made from the kind: 990 for Complaint, 991 for
    // Diagnosis, 994 for Prescription. Stored rows replace it with the id the database gave.
    if (stored) {
        Preset preset;
        preset.presetType = value(type);
        preset.name = name;
        // Saving fills in the id on this very object, and the next line reads it from there, so
        // the order of the two matters.
        PresetDAO::instance()->save(preset);
        presetId = *preset.presetId;
    }

    std::unique_ptr<QDialog> dialog;
    QComboBox* box = nullptr;
    // Reads the id back after OK, whatever the record's type. Each lambda holds a copy of the
    // shared pointer, which keeps the record alive after the branch that made it has ended.
    std::function<std::optional<qint64>()> storedId;
    if (kind == Kind::Complaint) {
        auto complaint = std::make_shared<Complaint>();
        complaint->complaintPresetId = presetId;
        // With nothing stored, the name on the record is the only place the box can take it from.
        // For a stored preset it is left out, so the name has to come from the database.
        if (!stored)
            complaint->complaintPresetName = name;
        auto* edit = MyQDialog::create<EditComplaintDialog>(complaint);
        dialog.reset(edit);
        box = edit->complaintComboBox;
        storedId = [complaint] { return complaint->complaintPresetId; };
    } else if (kind == Kind::Diagnosis) {
        auto diagnosis = std::make_shared<Diagnosis>();
        diagnosis->diagnosisPresetId = presetId;
        if (!stored)
            diagnosis->diagnosisPresetName = name;
        auto* edit = MyQDialog::create<EditDiagnosisDialog>(diagnosis);
        dialog.reset(edit);
        box = edit->diagnosisComboBox;
        storedId = [diagnosis] { return diagnosis->diagnosisPresetId; };
    } else {
        auto prescription = std::make_shared<Prescription>();
        prescription->medicinePresetId = presetId;
        // The instruction is required, so without it OK would be refused for a reason this test is
        // not about.
        prescription->instruction = QStringLiteral("Once a day");
        if (!stored)
            prescription->medicinePresetName = name;
        auto* edit = MyQDialog::create<EditPrescriptionDialog>(prescription);
        dialog.reset(edit);
        box = edit->medicineComboBox;
        storedId = [prescription] { return prescription->medicinePresetId; };
    }
    dialog->show();
    QCOMPARE(box->currentText(), name);
    QCOMPARE(VisitItemFrame::selectedPresetId(box), std::optional<qint64>(presetId));
    // The dialog is known here only as a QDialog, so the button is looked up by its object name.
    // The lookup gives null if no child is called okButton.
    dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // value(0) gives a default entry when the list is empty, where first() must not be called, so
    // the text for a failure can be built in either case.
    QVERIFY2(user().messages.isEmpty(), qPrintable(user().messages.value(0).text));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(storedId(), std::optional<qint64>(presetId));
}

// Choosing a new file must alter the first file object and not swap it for another: it keeps its
// id 7 and its place, and takes the new name and bytes. The second file, id 8, must stay
// untouched.
void VisitItemDialogsTest::newFileReplacesTheFirstFileInPlace()
{
    QTemporaryDir folder;
    auto investigation = std::make_shared<Investigation>();
    investigation->name = QStringLiteral("Chest X-ray");
    investigation->investigationType = QStringLiteral("Radiology");
    investigation->creationDate = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    auto first = std::make_shared<InvestigationFile>();
    first->investigationFileId = 7;
    first->file = QByteArray("old");
    first->fileName = QStringLiteral("old.png");
    auto second = std::make_shared<InvestigationFile>();
    second->investigationFileId = 8;
    second->file = QByteArray("other");
    second->fileName = QStringLiteral("other.png");
    investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{first, second};

    const std::unique_ptr<EditInvestigationDialog> dialog(MyQDialog::create<EditInvestigationDialog>(investigation));
    QCOMPARE(dialog->investigationTypeComboBox->currentText(), QStringLiteral("Radiology"));
    // The length 5 differs from the 3 bytes of the old content, so the size check below tells the
    // two apart.
    user().answerFileDialog(writeFile(folder, QStringLiteral("new scan.png"), 5));
    dialog->chooseInvestigationFileButton->click();
    dialog->okButton->click();
    QVERIFY(user().messages.isEmpty());
    QCOMPARE(investigation->investigationFiles->size(), 2);
    // The same object as before, by pointer. A new object in its place would lack the id 7 that
    // ties it to the stored file.
    QCOMPARE(investigation->investigationFiles->first().get(), first.get());
    QCOMPARE(first->investigationFileId, std::optional<qint64>(7));
    QCOMPARE(first->fileName, std::optional<QString>(QStringLiteral("new scan.png")));
    QCOMPARE(first->file->size(), 5);
    QCOMPARE(second->fileName, std::optional<QString>(QStringLiteral("other.png")));

    // Without a new choice the file stays as it is.
    const std::unique_ptr<EditInvestigationDialog> again(MyQDialog::create<EditInvestigationDialog>(investigation));
    // Changing just the name makes OK write the record without a file having been chosen. The
    // dialog must not take the missing choice for a wish to clear the file.
    again->investigationNameLineEdit->setText(QStringLiteral("Chest X-ray, lateral"));
    again->okButton->click();
    QCOMPARE(investigation->name, std::optional<QString>(QStringLiteral("Chest X-ray, lateral")));
    QCOMPARE(first->fileName, std::optional<QString>(QStringLiteral("new scan.png")));
    QCOMPARE(first->file->size(), 5);
}

// The limit is 5 * 1024 * 1024 = 5242880 bytes and belongs to the allowed sizes, so the first
// refused size is 5242881. An empty file is accepted too.
void VisitItemDialogsTest::fileSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << qint64(0) << true;
    QTest::newRow("at the limit") << qint64(5242880) << true;
    QTest::newRow("one byte more") << qint64(5242881) << false;
    // The cast keeps the product a qint64, the type of the column; a plain int would not match it.
    QTest::newRow("far more") << qint64(64) * 1024 * 1024 << false;
}

// Chooses a small file first and then the one of the row's size. An accepted file replaces the
// first; a refused one gives a message and leaves the first chosen, so OK succeeds in every row
// and the stored record shows which file was held.
void VisitItemDialogsTest::fileSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    QTemporaryDir folder;
    QList<std::shared_ptr<Investigation>> added;
    const std::unique_ptr<AddInvestigationDialog> dialog(MyQDialog::create<AddInvestigationDialog>(
        added, std::optional<QDateTime>(QDateTime(QDate(2026, 1, 5), QTime(9, 0)))));
    user().answerFileDialog(writeFile(folder, QStringLiteral("first.pdf"), 10));
    dialog->chooseInvestigationFileButton->click();
    user().answerFileDialog(writeFile(folder, QStringLiteral("scan.png"), size));
    dialog->chooseInvestigationFileButton->click();
    QCOMPARE(user().fileDialogs.size(), 2);
    // The second choice starts in the folder of the first.
    QCOMPARE(QDir(user().fileDialogs.last().request.directory), QDir(folder.path()));
    // For 5242880 bytes the line shows scan.png and nothing is reported; for 5242881 there is one
    // message and the line still says first.pdf.
    if (accepted) {
        QVERIFY(user().messages.isEmpty());
        QCOMPARE(dialog->investigationFileLineEdit->text(), QStringLiteral("scan.png"));
    } else {
        QCOMPARE(user().messages.size(), 1);
        QCOMPARE(user().messages.first().text, QStringLiteral("The maximum allowed file size is 5 Megabytes"));
        QCOMPARE(dialog->investigationFileLineEdit->text(), QStringLiteral("first.pdf"));
    }
    dialog->investigationNameLineEdit->setText(QStringLiteral("Scan"));
    dialog->investigationTypeComboBox->setCurrentIndex(2);
    dialog->okButton->click();
    QCOMPARE(added.size(), 1);
    // The reference points into the object that the list holds, so it stays valid while the list
    // is left alone.
    const InvestigationFile& file = *added.first()->investigationFiles->first();
    QCOMPARE(file.fileName, std::optional<QString>(accepted ? QStringLiteral("scan.png") : QStringLiteral("first.pdf")));
    // Checked before the size because the bytes are optional: in the row with the empty file they
    // must be present with length 0, which is not the same as no file.
    QVERIFY(file.file.has_value());
    QCOMPARE(file.file->size(), accepted ? size : 10);
}

// Four choices that can't be used follow a good one, and the good one must survive them. Three of
// them are reported; the cancelled one must stay silent. The first needs /dev/zero, so the test
// expects a Unix-like system.
void VisitItemDialogsTest::unreadableChoiceKeepsTheHeldFile()
{
    QTemporaryDir folder;
    QList<std::shared_ptr<Investigation>> added;
    const std::unique_ptr<AddInvestigationDialog> dialog(
        MyQDialog::create<AddInvestigationDialog>(added, std::optional<QDateTime>()));
    user().answerFileDialog(writeFile(folder, QStringLiteral("first.pdf"), 10));
    dialog->chooseInvestigationFileButton->click();
    // A device reports no size and never ends: the bounded read refuses it.
    user().answerFileDialog(QStringLiteral("/dev/zero"));
    dialog->chooseInvestigationFileButton->click();
    // Missing, a folder, and a cancelled choice.
    user().answerFileDialog(folder.filePath(QStringLiteral("missing.png")));
    dialog->chooseInvestigationFileButton->click();
    user().answerFileDialog(folder.path());
    dialog->chooseInvestigationFileButton->click();
    user().answerFileDialog(std::nullopt);
    dialog->chooseInvestigationFileButton->click();
    // One message each for the device, the missing file and the folder, in that order. A fourth
    // would mean that cancelling the file dialog was treated as an error.
    QCOMPARE(user().messages.size(), 3);
    QCOMPARE(user().messages.at(0).text, QStringLiteral("The maximum allowed file size is 5 Megabytes"));
    QCOMPARE(user().messages.at(1).text, QStringLiteral("An error occurred"));
    QCOMPARE(user().messages.at(2).text, QStringLiteral("An error occurred"));
    QCOMPARE(dialog->investigationFileLineEdit->text(), QStringLiteral("first.pdf"));
}

// Opens a filled prescription and clicks OK without a change: the numbers must be shown readably
// and be stored again with the same value. The three concentrations can be held exactly by a
// float, so comparing for equality is sound.
void VisitItemDialogsTest::prescriptionShowsItsNumbersAsStored()
{
    struct Case {
        float concentration;
        QString shown;
    };
    // 10 keeps one decimal, and 123456.75 needs more than six significant digits: with just six it
    // would be shown as 123457 and stored wrongly by OK.
    for (const Case& example : {Case{2.5f, QStringLiteral("2.5")}, Case{10.0f, QStringLiteral("10.0")},
                                Case{123456.75f, QStringLiteral("123456.75")}}) {
        auto prescription = std::make_shared<Prescription>();
        prescription->medicinePresetId = 32;
        prescription->medicineConcentration = example.concentration;
        prescription->medicineConcentrationUnit = QStringLiteral("Gram");
        prescription->medicineForm = QStringLiteral("Capsule");
        prescription->dispense = 30;
        // Above 99, the default maximum of a QSpinBox. With that range the box would cut the value
        // to 99, and OK would store the smaller number.
        prescription->refills = 150;
        prescription->instruction = QStringLiteral("At night");
        const std::unique_ptr<EditPrescriptionDialog> dialog(MyQDialog::create<EditPrescriptionDialog>(prescription));
        QCOMPARE(dialog->concentrationLineEdit->text(), example.shown);
        QCOMPARE(dialog->concentrationUnitComboBox->currentText(), QStringLiteral("Gram"));
        QCOMPARE(dialog->formComboBox->currentText(), QStringLiteral("Capsule"));
        QCOMPARE(dialog->medicineComboBox->currentText(), QStringLiteral("Paracetamol"));
        QCOMPARE(dialog->dispenseLineEdit->text(), QStringLiteral("30"));
        QCOMPARE(dialog->refillsSpinBox->value(), 150);
        dialog->okButton->click();
        QVERIFY(user().messages.isEmpty());
        QCOMPARE(prescription->medicineConcentration, std::optional<float>(example.concentration));
        QCOMPARE(prescription->refills, std::optional<int>(150));
        // The text for the medicine must write the number the way the form does, for example
        // "Paracetamol 2.5 Gram Capsule".
        QCOMPARE(prescription->displayMedicine(),
                 QStringLiteral("Paracetamol %1 Gram Capsule").arg(example.shown));
    }

    // Without a concentration: empty, "Milligram", and that unit is stored.
    auto bare = std::make_shared<Prescription>();
    bare->medicinePresetId = 31;
    bare->instruction = QStringLiteral("Once");
    const std::unique_ptr<EditPrescriptionDialog> dialog(MyQDialog::create<EditPrescriptionDialog>(bare));
    QCOMPARE(dialog->concentrationLineEdit->text(), QString());
    QCOMPARE(dialog->concentrationUnitComboBox->currentText(), QStringLiteral("Milligram"));
    QCOMPARE(dialog->formComboBox->currentIndex(), 0);
    dialog->okButton->click();
    // An empty concentration, the empty form entry and an empty note must be stored as no value,
    // not as 0 or an empty text. The refills differ: the spin box has a number at all times, so 0
    // is stored.
    QCOMPARE(bare->medicineConcentration, std::nullopt);
    QCOMPARE(bare->medicineConcentrationUnit, std::optional<QString>(QStringLiteral("Milligram")));
    QCOMPARE(bare->medicineForm, std::nullopt);
    QCOMPARE(bare->refills, std::optional<int>(0));
    QCOMPARE(bare->notes, std::nullopt);
}

// The table tells what is typed into the medicine box, whether the focus leaves the box before OK,
// and what the box must then show and hold. Each case runs both ways, as the typed text has to be
// settled on either path.
void VisitItemDialogsTest::medicineBoxShowsTheMedicineItHolds_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("medicine");
    // The edit dialog opens on Aspirin (31); the add dialog on no medicine.
    for (const bool leave : {false, true}) {
        const char* how = leave ? "leaving the box" : "OK";
        QTest::addRow("edit, an entry's name, %s", how)
            << false << "Paracetamol" << leave << "Paracetamol" << qint64(32);
        // Blanks at the ends and upper or lower case do not matter for finding the entry, but the
        // box must then show the entry's own spelling.
        QTest::addRow("edit, another case and blanks, %s", how)
            << false << " paracetamol " << leave << "Paracetamol" << qint64(32);
        // A text that names no entry chooses nothing new: the box goes back to Aspirin, so what is
        // shown can't differ from what will be stored.
        QTest::addRow("edit, no entry's name, %s", how)
            << false << "Amoxicillin" << leave << "Aspirin" << qint64(31);
        QTest::addRow("add, an entry's name, %s", how)
            << true << "Paracetamol" << leave << "Paracetamol" << qint64(32);
    }
}

// Types into the medicine box with real key events and then checks that the shown name and the
// held id belong together, first after leaving the box where the row asks for it, then after OK.
void VisitItemDialogsTest::medicineBoxShowsTheMedicineItHolds()
{
    QFETCH(bool, add);
    QFETCH(QString, typed);
    QFETCH(bool, leave);
    QFETCH(QString, shown);
    QFETCH(qint64, medicine);
    QList<std::shared_ptr<Prescription>> added;
    auto edited = std::make_shared<Prescription>();
    edited->medicinePresetId = 31;
    edited->instruction = QStringLiteral("Twice a day");
    std::unique_ptr<PrescriptionDialog> dialog;
    if (add)
        dialog.reset(MyQDialog::create<AddPrescriptionDialog>(added));
    else
        dialog.reset(MyQDialog::create<EditPrescriptionDialog>(edited));
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    // Focus events reach the widgets only in an active window. Without waiting for it, leaving the
    // box later might not be noticed by the dialog.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QComboBox* box = dialog->medicineComboBox;
    box->setFocus();
    // The old name is selected and deleted first, or the keys would be added to it, as in
    // "AspirinParacetamol".
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, typed);
    // The text must still be exactly what was typed, blanks included. Were it corrected or
    // completed by now, the rows would no longer test leaving the box or OK.
    QCOMPARE(box->currentText(), typed);
    // The keys are sent straight to the line edit and do not move the focus, so the medicine box
    // has not been left yet.
    if (add)
        QTest::keyClicks(dialog->instructionLineEdit, QStringLiteral("Twice a day"));
    if (leave) {
        // Moving the focus is what leaves the box; the name and the id must be settled right then,
        // before OK is clicked.
        dialog->instructionLineEdit->setFocus();
        QCOMPARE(box->currentText(), shown);
        QCOMPARE(VisitItemFrame::selectedPresetId(box), std::optional<qint64>(medicine));
    }
    // click() does not move the focus either. In the rows without leaving, OK itself therefore has
    // to settle the text that is still in the box.
    dialog->okButton->click();
    QVERIFY2(user().messages.isEmpty(), qPrintable(user().messages.value(0).text));
    QCOMPARE(box->currentText(), shown);
    if (add) {
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first()->medicinePresetId, std::optional<qint64>(medicine));
    } else {
        QCOMPARE(edited->medicinePresetId, std::optional<qint64>(medicine));
    }
}

// The template is put behind the text with nothing between them and one blank after it: "Take" and
// "twice a day" give "Taketwice a day ". A user who wants a blank before it has to type one.
void VisitItemDialogsTest::instructionTemplateGoesStraightBehindTheText()
{
    cacheTemplate(TemplateType::PRESCRIPTION_INSTRUCTION, QStringLiteral("twice a day"));
    QList<std::shared_ptr<Prescription>> added;
    const std::unique_ptr<AddPrescriptionDialog> dialog(MyQDialog::create<AddPrescriptionDialog>(added));
    dialog->instructionLineEdit->setText(QStringLiteral("Take"));
    int met = 0;
    // Set up before the button is clicked: the click opens a modal dialog and returns only after
    // it has closed, so the handler has to work while the click is still running.
    whenModal<ChooseTemplateDialog>(
        [](ChooseTemplateDialog* chooser) {
            chooser->templatesListView->selectionModel()->select(chooser->templatesListView->model()->index(0, 0),
                                                                 QItemSelectionModel::Select);
            chooser->okButton->click();
        },
        &met);
    dialog->prescriptionInstructionTemplatesButton->click();
    // Shows that the chooser really appeared, once, and that the handler dealt with it.
    QCOMPARE(met, 1);
    QCOMPARE(dialog->instructionLineEdit->text(), QStringLiteral("Taketwice a day "));
}

// The last entry of the box is no complaint but opens the dialog for a new preset. After that
// dialog's OK, the box must have the new preset chosen and the cached list must hold it, so the
// complaint can be added at once.
void VisitItemDialogsTest::addNewPresetChoosesTheStoredPreset()
{
    QList<std::shared_ptr<Complaint>> added;
    const std::unique_ptr<AddComplaintDialog> dialog(MyQDialog::create<AddComplaintDialog>(added));
    int met = 0;
    whenModal<AddPresetDialog>(
        [](AddPresetDialog* presetDialog) {
            presetDialog->presetLineEdit->setText(QStringLiteral("Fever"));
            presetDialog->okButton->click();
        },
        &met);
    // Counted from the end, so the position holds whatever number of presets comes before it. The
    // call returns after the preset dialog has closed, so the checks can follow directly.
    dialog->complaintComboBox->setCurrentIndex(dialog->complaintComboBox->count() - 1);
    QCOMPARE(met, 1);
    QCOMPARE(dialog->complaintComboBox->currentText(), QStringLiteral("Fever"));
    // The two complaints from the start, Headache and Cough, and now Fever.
    QCOMPARE(PickListCaches::presets(PresetType::COMPLAINT)->size(), 3);
    dialog->okButton->click();
    QCOMPARE(added.size(), 1);
    // The id is given when the preset is stored and can't be known here, so the test asks just
    // that there is one and then checks the name.
    QVERIFY(added.first()->complaintPresetId.has_value());
    QCOMPARE(added.first()->displayName(), std::optional<QString>(QStringLiteral("Fever")));
    const std::shared_ptr<PresetDAO> presets = PresetDAO::instance();
    // Takes the presets out of the database again, so that the tests that follow do not find them.
    presets->remove(presets->find(nullptr));
}

void VisitItemDialogsTest::addNewPresetCancelledLeavesTheEmptyEntry()
{
    QList<std::shared_ptr<Prescription>> added;
    const std::unique_ptr<AddPrescriptionDialog> dialog(MyQDialog::create<AddPrescriptionDialog>(added));
    // The empty entry, two medicines and the entry that adds a new one, which is therefore at
    // index 3.
    QCOMPARE(dialog->medicineComboBox->count(), 4);
    int met = 0;
    whenModal<AddPresetDialog>([](AddPresetDialog* presetDialog) { presetDialog->cancelButton->click(); }, &met);
    dialog->medicineComboBox->setCurrentIndex(3);
    QCOMPARE(met, 1);
    // The box must not stay on the entry that adds a preset, as that is no medicine. It goes to
    // the empty entry, and the cached list still has its two medicines.
    QCOMPARE(dialog->medicineComboBox->currentIndex(), 0);
    QCOMPARE(PickListCaches::presets(PresetType::MEDICINE)->size(), 2);
}

void VisitItemDialogsTest::chosenMedicineMissingFromTheCacheChoosesNothing()
{
    QList<std::shared_ptr<Prescription>> added;
    const std::unique_ptr<AddPrescriptionDialog> dialog(MyQDialog::create<AddPrescriptionDialog>(added));
    // A medicine is chosen beforehand, so the test can tell whether the box gives it up or
    // silently keeps it when the search brings one it does not list.
    dialog->medicineComboBox->setCurrentIndex(1);
    // Cached after the box was filled: the chooser lists it, the box does not.
    cachedPreset(PresetType::MEDICINE, 33, QStringLiteral("Ibuprofen"));
    int met = 0;
    whenModal<ChooseMedicineDialog>(
        [](ChooseMedicineDialog* chooser) {
            // The chooser lists the two medicines from the start at rows 0 and 1, so the one
            // cached just now is at row 2. The next line makes sure of it before it is selected.
            const QModelIndex ibuprofen = chooser->medicinesListView->model()->index(2, 0);
            QCOMPARE(ibuprofen.data().toString(), QStringLiteral("Ibuprofen"));
            chooser->medicinesListView->selectionModel()->select(ibuprofen, QItemSelectionModel::Select);
            chooser->okButton->click();
        },
        &met);
    dialog->medicineSearchButton->click();
    QCOMPARE(met, 1);
    // Nothing is chosen rather than the earlier medicine: keeping that one would prescribe
    // something other than what the user just picked.
    QCOMPARE(dialog->medicineComboBox->currentIndex(), -1);
    // With the instruction filled in, the medicine is the one thing missing, and OK must ask for
    // it.
    dialog->instructionLineEdit->setText(QStringLiteral("Once"));
    dialog->okButton->click();
    QCOMPARE(user().messages.size(), 1);
    QCOMPARE(user().messages.first().text, QStringLiteral("You need to specify the medicine"));
}

// Builds each dialog for visit items, and the visit dialog itself, in Arabic, and looks for any
// Latin letter in their texts. A text added without a translation fails here.
void VisitItemDialogsTest::inArabicEveryWindowIsRightToLeftAndShowsNoEnglish()
{
    // Set before the first window is built, as the windows are checked just as they were created,
    // without being shown or translated again.
    UiFixture::useLanguage(Language::ARABIC);
    // Declared before the windows, so the lists are destroyed after the dialogs that were given
    // them.
    QList<std::shared_ptr<Complaint>> complaints;
    QList<std::shared_ptr<Diagnosis>> diagnoses;
    QList<std::shared_ptr<Investigation>> investigations;
    QList<std::shared_ptr<Treatment>> treatments;
    QList<std::shared_ptr<Prescription>> prescriptions;
    QList<std::shared_ptr<Preset>> medicines;
    // A unique_ptr can be moved but not copied, which std::vector allows for its elements.
    std::vector<std::unique_ptr<QDialog>> windows;
    windows.emplace_back(MyQDialog::create<PatientVisitDialog>());
    windows.emplace_back(MyQDialog::create<AddComplaintDialog>(complaints));
    // The edit dialogs get empty records, so no stored English text, such as a name or a note, can
    // end up in a window and fail the search.
    windows.emplace_back(MyQDialog::create<EditComplaintDialog>(std::make_shared<Complaint>()));
    windows.emplace_back(MyQDialog::create<AddDiagnosisDialog>(diagnoses));
    windows.emplace_back(MyQDialog::create<EditDiagnosisDialog>(std::make_shared<Diagnosis>()));
    windows.emplace_back(MyQDialog::create<AddInvestigationDialog>(investigations, std::optional<QDateTime>()));
    windows.emplace_back(MyQDialog::create<EditInvestigationDialog>(std::make_shared<Investigation>()));
    windows.emplace_back(MyQDialog::create<AddTreatmentDialog>(treatments));
    windows.emplace_back(MyQDialog::create<EditTreatmentDialog>(std::make_shared<Treatment>()));
    windows.emplace_back(MyQDialog::create<AddPrescriptionDialog>(prescriptions));
    windows.emplace_back(MyQDialog::create<EditPrescriptionDialog>(std::make_shared<Prescription>()));
    windows.emplace_back(MyQDialog::create<ChooseMedicineDialog>(medicines));
    // One such letter is enough to fail; digits, punctuation and empty texts pass.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const std::unique_ptr<QDialog>& window : windows) {
        QCOMPARE(window->layoutDirection(), Qt::RightToLeft);
        for (const QString& text : visibleTexts(window.get()))
            QVERIFY2(!text.contains(latin), qPrintable(window->metaObject()->className() + QStringLiteral(": ") + text));
    }
}

// Supplies main() with the application object the widgets need. The test class is declared in a
// .cpp, so its moc output has to be included below, after the class.
QTEST_MAIN(VisitItemDialogsTest)
#include "tst_ui_visit_item_dialogs.moc"
