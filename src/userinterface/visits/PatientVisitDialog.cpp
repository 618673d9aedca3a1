/*
 * Runs the form shared by the dialogs that record and change a visit: vital signs, note, and five
 * lists of complaints, investigations, diagnoses, treatments and prescriptions. initialize
 * prepares the fields and creates the list models, and must run before
 * populateViewsWithPatientVisit puts a record into the form or updatePatientVisit reads the form
 * back into one. Between the two, the lists are changed only in memory: add and edit dialogs work
 * on the models, and removed records that were stored before wait in the toDelete lists. Those
 * travel with the visit, so nothing in the lists reaches the store until the visit does.
 */
#include "userinterface/visits/PatientVisitDialog.h"

#include "bean/PickListCaches.h"
#include "database/model/ApplicationLanguage.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Treatment.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/BloodGlucoseLevelUnit.h"
#include "enumeration/BodyMassIndex.h"
#include "enumeration/HeightUnit.h"
#include "enumeration/Icon.h"
#include "enumeration/PulseRateType.h"
#include "enumeration/TemperatureUnit.h"
#include "enumeration/TemplateType.h"
#include "enumeration/WeightUnit.h"
#include "userinterface/framework/UtilitiesNumberEdit.h"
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
#include "utility/UtilitiesGeneral.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>

#include <cmath>

using ApplicationUtilities::text;

namespace {

// The program's patient chooser, run modally.
void choosePatientOfThePractice(QList<std::shared_ptr<Patient>>& patients, QWidget*)
{
    // The unique_ptr deletes the dialog after exec() returns, so unlike the choosers opened with
    // show() it needs no WA_DeleteOnClose. The choice comes back in the caller's list, which stays
    // empty if nothing was chosen.
    const std::unique_ptr<ChoosePatientDialog> chooser(MyQDialog::create<ChoosePatientDialog>(patients));
    chooser->exec();
}

// Holds the one chooser used by all visit dialogs. As a local static it is made at first use, so
// it can be replaced through patientChooser before any dialog exists.
PatientVisitDialog::PatientChooser& currentPatientChooser()
{
    static PatientVisitDialog::PatientChooser chooser = choosePatientOfThePractice;
    return chooser;
}

// The value text of the box's current constant; none without one.
template <typename E>
std::optional<QString> selectedValue(const QComboBox* comboBox)
{
    // A box without a current constant gives none, not an empty text, so the record's field is
    // left without a value.
    const std::optional<E> constant = Utilities::selectedItem<E>(comboBox);
    return constant ? std::optional<QString>(value(*constant)) : std::nullopt;
}

// The constant whose value text the record holds, made current; nothing
// when the record holds none, so that the box keeps its default.
template <typename E>
void selectValue(QComboBox* comboBox, const std::optional<QString>& valueText)
{
    if (valueText)
        Utilities::select(comboBox, Enums::fromValue<E>(*valueText));
}

// Runs the list's add dialog over a new, empty list and takes its one
// record, if the user confirmed one, into the model.
template <typename AddDialog, typename Model, typename... Extra>
void addThroughDialog(Model* model, const Extra&... extra)
{
    MyQDialog::operation([&] {
        // A local list is enough here because exec() waits: the dialog is finished before the list
        // is read and goes out of scope after it.
        typename Model::List added;
        const std::unique_ptr<AddDialog> dialog(MyQDialog::create<AddDialog>(added, extra...));
        dialog->exec();
        if (!added.isEmpty())
            model->add(added.first());
    });
}

// Runs the list's edit dialog over the record itself, then has the view
// show it anew (also after Cancel).
template <typename EditDialog, typename Model>
void editThroughDialog(Model* model, const typename Model::Item& record)
{
    // Reached when Edit is pressed while no row is current, for example after the current row was
    // removed. The user is told to select an item and no dialog is made.
    if (!record) {
        MyQDialog::showErrorMessage(TextKey::selectItemFirst);
        return;
    }
    MyQDialog::operation([&] {
        const std::unique_ptr<EditDialog> dialog(MyQDialog::create<EditDialog>(record));
        dialog->exec();
    });
    // The dialog writes into the record that the model already holds, so the model cannot notice
    // the change by itself and has to be told. This stands outside operation() and follows the
    // dialog however it was closed.
    model->changed();
}

// The record of the table's current row, none when there is none or the
// table shows another model.
template <typename R>
std::shared_ptr<R> currentRecord(const QTableView* view, const MyQTableModel<R>* model)
{
    // Comparing the models first makes sure that the view's rows really are records of type R
    // before the selection is read as such.
    return view->model() == model ? Utilities::selectedItem<R>(view) : nullptr;
}

// Takes the selected records out of the list; those stored before are kept
// for removal when the visit is stored, each once.
template <typename Model>
void removeSelected(Model* model, const typename Model::List& selected, typename Model::List& toDelete,
                    bool inOneStep)
{
    // Without a selection neither the model nor the removal list is touched, so pressing Remove
    // then has no effect.
    if (selected.isEmpty())
        return;
    // The caller chooses between one call for the whole selection and one call per record. Either
    // way the loop below still has all the records, because the selection is a list of its own and
    // not a view of the model.
    if (inOneStep) {
        model->remove(selected);
    } else {
        for (const typename Model::Item& record : selected)
            model->remove(record);
    }
    // Only records with an id exist in the store and need deleting there. Example: with one record
    // of id 5 and one added a minute ago without an id selected, both leave the list but only the
    // first goes into toDelete.
    for (const typename Model::Item& record : selected) {
        if (!record->id())
            continue;
        const bool known = std::any_of(toDelete.begin(), toDelete.end(), [&record](const typename Model::Item& kept) {
            return ItemSupport::equal(kept, record);
        });
        if (!known)
            toDelete.append(record);
    }
}

void enableButtons(QPushButton* editButton, QPushButton* removeButton, bool enabled)
{
    editButton->setEnabled(enabled);
    removeButton->setEnabled(enabled);
}

} // namespace

// Replaces the way a patient is chosen for all visit dialogs, including those already open, since
// each click asks currentPatientChooser anew. An empty function brings back the program's own
// chooser, so the stored one can be called without a check.
void PatientVisitDialog::patientChooser(PatientChooser chooser)
{
    currentPatientChooser() = chooser ? std::move(chooser) : PatientChooser(choosePatientOfThePractice);
}

void PatientVisitDialog::retranslateUi()
{
    // The add and edit dialogs give their own title after this one; the
    // form's English title is never shown.
    setWindowTitle(text(TextKey::patientVisit));
    doctorLabel->setText(text(TextKey::doctor));
    patientLabel->setText(text(TextKey::patient));
    // Reads the patient member as showPatient does, so a chosen name survives a new translation
    // and the label is empty before a choice.
    selectedPatientLabel->setText(patient ? patient->name.value_or(QString()) : QString());
    choosePatientButton->setText(text(TextKey::choose));
    visitDateLabel->setText(text(TextKey::patientVisitDate));
    temperatureLabel->setText(text(TextKey::temperature));
    pulseRateLabel->setText(text(TextKey::pulseRate));
    bloodPressureLabel->setText(text(TextKey::bloodPressure));
    // The slash and the percent sign are the same in both languages and so have no text key.
    slashLabel->setText(QStringLiteral("/"));
    weightLabel->setText(text(TextKey::weight));
    heightLabel->setText(text(TextKey::height));
    bmilLabel->setText(text(TextKey::bmi));
    respiratoryRateLabel->setText(text(TextKey::respiratoryRate));
    oxygenSaturationLabel->setText(text(TextKey::oxygenSaturation));
    painLevelLabel->setText(text(TextKey::painLevel));
    bloodGlucoseLabel->setText(text(TextKey::bloodGlucose));
    percentLabel->setText(QStringLiteral("%"));
    respiratoryRateUnitLabel->setText(text(TextKey::breathsPerMinute));
    complaintsLabel->setText(text(TextKey::complaints));
    // Add buttons carry their text on the button, so their tooltip is emptied. The edit and remove
    // buttons set below are explained by a tooltip instead.
    addComplaintButton->setToolTip(QString());
    addComplaintButton->setText(text(TextKey::newCompaint));
    for (QPushButton* button : {editComplaintButton, editInvestigationButton, editDiagnosisButton, editTreatmentButton,
                                editPrescriptionButton})
        button->setToolTip(text(TextKey::edit));
    for (QPushButton* button : {removeComplaintButton, removeInvestigationButton, removeDiagnosisButton,
                                removeTreatmentButton, removePrescriptionButton})
        button->setToolTip(text(TextKey::remove));
    noteLabel->setText(text(TextKey::note));
    // Tabs are found through their page widget and not by a fixed number, so rearranging the pages
    // in the form does not mix up the titles.
    tabWidget->setTabText(tabWidget->indexOf(mainWidget), text(TextKey::main));
    tabWidget->setTabText(tabWidget->indexOf(investigationsWidget), text(TextKey::investigations));
    tabWidget->setTabText(tabWidget->indexOf(diagnosisWidget), text(TextKey::diagnoses));
    tabWidget->setTabText(tabWidget->indexOf(treatmentWidget), text(TextKey::treatment));
    tabWidget->setTabText(tabWidget->indexOf(prescriptionWidget), text(TextKey::prescription));
    addInvestigationButton->setToolTip(QString());
    addInvestigationButton->setText(text(TextKey::newInvestigation));
    addDiagnosisButton->setToolTip(QString());
    addDiagnosisButton->setText(text(TextKey::newDiagnosis));
    addTreatmentButton->setToolTip(QString());
    addTreatmentButton->setText(text(TextKey::newTreatment));
    addPrescriptionButton->setToolTip(QString());
    addPrescriptionButton->setText(text(TextKey::newPrescription));
    okButton->setText(text(TextKey::ok));
    cancelButton->setText(text(TextKey::cancel));
}

// Sets up the form once, before it is shown or filled. Derived dialogs that load a record must do
// so after this, because the lists, unit boxes and default date made here would otherwise be
// missing or overwrite the loaded values.
void PatientVisitDialog::initialize()
{
    connect(choosePatientButton, &QPushButton::clicked, this, &PatientVisitDialog::choosePatientButtonClicked);
    // A new visit starts with the present moment; for a stored one populateViewsWithPatientVisit
    // puts the visit's own date in its place.
    patientVisitDateTimeEdit->setDateTime(QDateTime::currentDateTime());
    initializeMesaurementsWidget();
    // The template chooser is shown without waiting and may outlive this dialog. QPointer turns
    // null when the dialog is deleted, so a template chosen later is dropped instead of reaching a
    // deleted window. Capturing plain "this" would lose that protection.
    const QPointer<PatientVisitDialog> dialog(this);
    patientVisitTemplatesObserver = [dialog](const QString& chosen) {
        // Appending starts a new paragraph at the end of the note, so what the user typed stays
        // and several templates can be added one after another.
        if (dialog)
            dialog->notePlainTextEdit->appendPlainText(chosen);
    };
    connect(patientVisitTemplatesButton, &QPushButton::clicked, this,
            &PatientVisitDialog::patientVisitTemplatesButtonClicked);
    // Creates the list models. Everything that reads or fills the lists relies on these pointers
    // being set.
    initializeLists();
    connect(cancelButton, &QPushButton::clicked, this, &PatientVisitDialog::cancelButtonClicked);
    for (QPushButton* button : {addComplaintButton, addInvestigationButton, addDiagnosisButton, addTreatmentButton,
                                addPrescriptionButton})
        button->setIcon(value(Icon::ADD));
    for (QPushButton* button : {editComplaintButton, editInvestigationButton, editDiagnosisButton, editTreatmentButton,
                                editPrescriptionButton})
        button->setIcon(value(Icon::EDIT));
    for (QPushButton* button : {removeComplaintButton, removeInvestigationButton, removeDiagnosisButton,
                                removeTreatmentButton, removePrescriptionButton})
        button->setIcon(value(Icon::REMOVE));
    patientVisitTemplatesButton->setIcon(value(Icon::TEMPLATE));
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
    // The vital signs stay in view side by side: the main page is as wide
    // as its content (longer in some languages than in the form's English).
    scrollArea->setMinimumWidth(scrollAreaWidgetContents->minimumSizeHint().width()
                                + scrollArea->verticalScrollBar()->sizeHint().width() + 2 * scrollArea->frameWidth());
    // Comes after the scroll area's minimum width is set, so that the size hint includes it. With
    // content 700 wide, a scroll bar of 17 and a frame of 1, the area asks for at least 700 + 17 +
    // 2 = 719. The window only grows here, and is centred once its size is settled.
    resize(size().expandedTo(minimumSizeHint()));
    centreAboveMiddle(this);
    // The vital signs row by row (the systolic reading before the diastolic
    // one in both languages), then the complaints and the note; the visit's
    // doctor and date-time (now) come before them, and typing starts in the
    // temperature.
    Utilities::orderTabs({doctorComboBox, tabWidget, patientVisitDateTimeEdit, temperatureLineEdit,
                          temperatureUnitComboBox, pulseRateLineEdit, pulseRateTypeComboBox,
                          systolicReadingField(), diastolicReadingField(), weightLineEdit,
                          weightUnitComboBox, heightLineEdit, heightUnitComboBox, respiratoryRateLineEdit,
                          oxygenSaturationLineEdit, painLevelComboBox, bloodGlucoseLineEdit, bloodGlucoseComboBox,
                          addComplaintButton, complaintsTableView, editComplaintButton, removeComplaintButton,
                          notePlainTextEdit, patientVisitTemplatesButton, okButton, cancelButton});
    // The focus is set explicitly because the doctor box comes first in the tab order and typing
    // should not start there.
    temperatureLineEdit->setFocus(Qt::OtherFocusReason);
}

// Gives each vital sign its limits, fills the unit boxes and selects the usual units. The limits
// are set once and do not follow the unit box, so one range has to serve all units of a
// measurement.
void PatientVisitDialog::initializeMesaurementsWidget()
{
    Utilities::acceptWholeNumbers(temperatureLineEdit, 0, 200);
    populateComboBox(temperatureUnitComboBox, Enums::values<TemperatureUnit>());
    // A unit is preselected so that a reading typed without touching the box still has one. A
    // loaded record changes it only if it holds both a reading and a unit.
    select(temperatureUnitComboBox, TemperatureUnit::CELSIUS);
    Utilities::acceptWholeNumbers(pulseRateLineEdit, 0, 220);
    populateComboBox(pulseRateTypeComboBox, Enums::values<PulseRateType>(), true);
    Utilities::acceptWholeNumbers(systolicBloodPressureLineEdit, 0, 400);
    Utilities::acceptWholeNumbers(diastolicBloodPressureLineEdit, 0, 200);
    Utilities::acceptWholeNumbers(weightLineEdit, 0, 3000);
    populateComboBox(weightUnitComboBox, Enums::values<WeightUnit>());
    select(weightUnitComboBox, WeightUnit::KILOGRAM);
    Utilities::acceptDecimalNumbers(heightLineEdit, 2, 4);
    populateComboBox(heightUnitComboBox, Enums::values<HeightUnit>());
    select(heightUnitComboBox, HeightUnit::CENTIMETER);
    // Height, weight and their units all feed the index, so each of them triggers a new
    // calculation. They are connected after the boxes are filled and their defaults selected,
    // which keeps the set-up itself from starting calculations.
    connect(heightLineEdit, &QLineEdit::textEdited, this, &PatientVisitDialog::calculateBMI);
    connect(heightUnitComboBox, &QComboBox::currentIndexChanged, this, &PatientVisitDialog::calculateBMI);
    connect(weightLineEdit, &QLineEdit::textEdited, this, &PatientVisitDialog::calculateBMI);
    connect(weightUnitComboBox, &QComboBox::currentIndexChanged, this, &PatientVisitDialog::calculateBMI);
    Utilities::acceptWholeNumbers(respiratoryRateLineEdit, 0, 100);
    Utilities::acceptWholeNumbers(oxygenSaturationLineEdit, 0, 100);
    painLevelComboBox->clear();
    // The first entry has no data and means that no pain level was recorded, which differs from
    // level 0, a real answer. Each level therefore sits one place below its number: level 0 at
    // index 1, level 10 at index 11.
    painLevelComboBox->addItem(QString());
    for (int level = 0; level <= 10; ++level)
        painLevelComboBox->addItem(QString::number(level), level);
    Utilities::acceptDecimalNumbers(bloodGlucoseLineEdit, 1, 4);
    populateComboBox(bloodGlucoseComboBox, Enums::values<BloodGlucoseLevelUnit>());
    select(bloodGlucoseComboBox, BloodGlucoseLevelUnit::MILLIGRAMS_PER_DECILITRE);
}

// The Arabic layout is mirrored: the field left of the slash, the systolic
// reading in both languages, is then the diastolic field.
QLineEdit* PatientVisitDialog::systolicReadingField() const
{
    // Code that reads or fills the blood pressure goes through this method and its counterpart,
    // not through the fields by name; otherwise the two readings would change places in Arabic.
    return ApplicationUtilities::isArabic() ? diastolicBloodPressureLineEdit : systolicBloodPressureLineEdit;
}

// The counterpart of systolicReadingField: for the same language the two return different fields,
// so together they cover both readings.
QLineEdit* PatientVisitDialog::diastolicReadingField() const
{
    return ApplicationUtilities::isArabic() ? systolicBloodPressureLineEdit : diastolicBloodPressureLineEdit;
}

// Builds the five lists in the same pattern: connect the buttons, create an empty model with its
// columns, then watch the view's selection and double clicks. The models stay for the life of the
// form and are filled later by adding records.
void PatientVisitDialog::initializeLists()
{
    const QList<QPushButton*> editButtons{editComplaintButton, editInvestigationButton, editDiagnosisButton,
                                          editTreatmentButton, editPrescriptionButton};
    const QList<QPushButton*> removeButtons{removeComplaintButton, removeInvestigationButton, removeDiagnosisButton,
                                            removeTreatmentButton, removePrescriptionButton};
    // The two button lists are paired by position, so a list added to one needs its partner at the
    // same place in the other. Both buttons start disabled because the lists are empty; the first
    // change of the current row enables them.
    for (qsizetype list = 0; list < editButtons.size(); ++list)
        enableButtons(editButtons.at(list), removeButtons.at(list), false);

    connect(addComplaintButton, &QPushButton::clicked, this, &PatientVisitDialog::addComplaintButtonClicked);
    connect(editComplaintButton, &QPushButton::clicked, this, &PatientVisitDialog::editComplaintButtonClicked);
    connect(removeComplaintButton, &QPushButton::clicked, this, &PatientVisitDialog::removeComplaintButtonClicked);
    // Each pair names a property of the record and the heading of its column, so a change of the
    // property names in the record has to be repeated here.
    complaintFieldsMap = {{QStringLiteral("displayName"), TextKey::complaint}, {QStringLiteral("notes"), TextKey::note}};
    complaintsTableView->horizontalHeader()->setStretchLastSection(true);
    complaintsTableModel = populateTable(complaintsTableView, QList<std::shared_ptr<Complaint>>(), complaintFieldsMap);
    // Connected only after populateTable, because a view gets a new selection model when a model
    // is set on it. A connection made earlier would be to the old one and the buttons would stay
    // disabled.
    connect(complaintsTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PatientVisitDialog::complaintsTableViewCurrentRowChanged);
    connect(complaintsTableView, &QTableView::doubleClicked, this,
            &PatientVisitDialog::complaintsTableViewDoubleClicked);

    connect(addInvestigationButton, &QPushButton::clicked, this, &PatientVisitDialog::addInvestigationButtonClicked);
    connect(editInvestigationButton, &QPushButton::clicked, this, &PatientVisitDialog::editInvestigationButtonClicked);
    connect(removeInvestigationButton, &QPushButton::clicked, this,
            &PatientVisitDialog::removeInvestigationButtonClicked);
    investigationFieldsMap = {{QStringLiteral("name"), TextKey::investigationName},
                              {QStringLiteral("displayInvestigationType"), TextKey::investigationType},
                              {QStringLiteral("displayInvestigationDate"), TextKey::investigationDate},
                              {QStringLiteral("notes"), TextKey::investigationNote}};
    // The table starts empty also for a stored visit, whose records populateViewsWithPatientVisit
    // adds afterwards.
    investigationsTableModel = populateTable(investigationsTableView, QList<std::shared_ptr<Investigation>>(),
                                             investigationFieldsMap);
    prepareTable(investigationsTableView);
    connect(investigationsTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PatientVisitDialog::investigationsTableViewCurrentRowChanged);
    connect(investigationsTableView, &QTableView::doubleClicked, this,
            &PatientVisitDialog::investigationsTableViewDoubleClicked);

    connect(addDiagnosisButton, &QPushButton::clicked, this, &PatientVisitDialog::addDiagnosisButtonClicked);
    connect(editDiagnosisButton, &QPushButton::clicked, this, &PatientVisitDialog::editDiagnosisButtonClicked);
    connect(removeDiagnosisButton, &QPushButton::clicked, this, &PatientVisitDialog::removeDiagnosisButtonClicked);
    diagnosisFieldsMap = {{QStringLiteral("displayName"), TextKey::diagnosis}, {QStringLiteral("notes"), TextKey::note}};
    diagnosesTableModel = populateTable(diagnosesTableView, QList<std::shared_ptr<Diagnosis>>(), diagnosisFieldsMap);
    prepareTable(diagnosesTableView);
    // As with the complaints, the selection model is asked for only once the table has its model.
    connect(diagnosesTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PatientVisitDialog::diagnosesTableViewCurrentRowChanged);
    connect(diagnosesTableView, &QTableView::doubleClicked, this, &PatientVisitDialog::diagnosesTableViewDoubleClicked);

    connect(addTreatmentButton, &QPushButton::clicked, this, &PatientVisitDialog::addTreatmentButtonClicked);
    connect(editTreatmentButton, &QPushButton::clicked, this, &PatientVisitDialog::editTreatmentButtonClicked);
    connect(removeTreatmentButton, &QPushButton::clicked, this, &PatientVisitDialog::removeTreatmentButtonClicked);
    populateList(treatmentsListView, QList<std::shared_ptr<Treatment>>());
    // populateList does not hand back the model as populateTable does, so it is taken from the
    // view. The cast is unchecked and relies on populateList having set a MyQListModel of
    // treatments.
    treatmentsListModel = static_cast<MyQListModel<Treatment>*>(treatmentsListView->model());
    treatmentsListView->setStyleSheet(QStringLiteral(
        "QListView::item { border-bottom: 1px solid black; } QListView::item:selected { background: #80D5FF; }"));
    // A treatment is often several lines long; several may go at once.
    treatmentsListView->setWordWrap(true);
    // Extended selection allows ranges and single additions with Shift and Ctrl, so removeSelected
    // may get several treatments from one click.
    treatmentsListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(treatmentsListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PatientVisitDialog::treatmentsListViewCurrentRowChanged);
    connect(treatmentsListView, &QListView::doubleClicked, this, &PatientVisitDialog::treatmentsListViewDoubleClicked);

    connect(addPrescriptionButton, &QPushButton::clicked, this, &PatientVisitDialog::addPrescriptionButtonClicked);
    connect(editPrescriptionButton, &QPushButton::clicked, this, &PatientVisitDialog::editPrescriptionButtonClicked);
    connect(removePrescriptionButton, &QPushButton::clicked, this,
            &PatientVisitDialog::removePrescriptionButtonClicked);
    // Here the medicine, its instruction and the note are separate columns, each read from a
    // property of the prescription.
    prescriptionFieldsMap = {{QStringLiteral("displayMedicine"), TextKey::medicine},
                             {QStringLiteral("instruction"), TextKey::prescriptionInstruction},
                             {QStringLiteral("notes"), TextKey::note}};
    prescriptionsTableModel = populateTable(prescriptionsTableView, QList<std::shared_ptr<Prescription>>(),
                                            prescriptionFieldsMap);
    prepareTable(prescriptionsTableView);
    connect(prescriptionsTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PatientVisitDialog::prescriptionsTableViewCurrentRowChanged);
    connect(prescriptionsTableView, &QTableView::doubleClicked, this,
            &PatientVisitDialog::prescriptionsTableViewDoubleClicked);
}

void PatientVisitDialog::prepareTable(QTableView* tableView)
{
    // The columns fit their contents as in every table of the program; a
    // row keeps the height of one line, so that a long note does not push
    // the other rows out of view.
    Utilities::fitColumns(tableView);
}

// Fits the columns again after a complaint was added or edited, since the new text may be wider
// than the old.
void PatientVisitDialog::refreshComplaintsTable()
{
    Utilities::fitColumns(complaintsTableView);
}

// Shows the body mass index for the present weight, height and units, or nothing while it cannot
// be worked out. The label is only for display: updatePatientVisit stores the four inputs and not
// the index.
void PatientVisitDialog::calculateBMI()
{
    // The validator lets only whole numbers into the weight.
    bool weightRead = false;
    bool heightRead = false;
    // An empty or half-typed field fails to convert and leaves its flag false, so the label is
    // cleared instead of showing an index from a value of zero.
    const int weight = weightLineEdit->text().toInt(&weightRead);
    const double height = heightLineEdit->text().toDouble(&heightRead);
    // Worked example: 70 kilograms and 175 centimetres give 70 / (1.75 * 1.75) = 22.857, shown as
    // 22.9. The units go along as their value texts, the same form in which the visit stores them.
    const std::optional<double> index =
        weightRead && heightRead
        ? ApplicationUtilities::calculateBMI(weight, selectedValue<WeightUnit>(weightUnitComboBox), height,
                                             selectedValue<HeightUnit>(heightUnitComboBox))
        : std::nullopt;
    // A height of zero has no index: nothing rather than "inf" or "nan".
    if (index && std::isfinite(*index))
        bmiValueLabel->setText(QString::asprintf("%.1f", *index));
    else
        bmiValueLabel->clear();
}

// Makes the patient the one the visit belongs to: updatePatientVisit takes the id from this
// member, and the label only shows the name. A null patient empties both.
void PatientVisitDialog::showPatient(const std::shared_ptr<Patient>& chosenPatient)
{
    patient = chosenPatient;
    selectedPatientLabel->setText(patient ? patient->name.value_or(QString()) : QString());
}

// Makes a new record from the form alone. updatePatientVisit sets no visit id, so the result is a
// visit not stored yet.
std::shared_ptr<PatientVisit> PatientVisitDialog::createPatientVisit()
{
    auto visit = std::make_shared<PatientVisit>();
    updatePatientVisit(*visit);
    return visit;
}

// Copies the whole form into the record, replacing what was there; a field emptied by the user
// also loses its old value. The visit's id is not touched, which lets an edited record keep its
// identity.
void PatientVisitDialog::updatePatientVisit(PatientVisit& visit)
{
    visit.patientId = patient ? patient->patientId : std::nullopt;
    visit.visitDate = Utilities::dateOf(patientVisitDateTimeEdit);
    visit.temperature = Utilities::toInteger(temperatureLineEdit->text());
    // The unit is written even when no temperature was entered, and likewise for the other
    // measurements. When the record is shown again, a unit without its reading is ignored and the
    // box keeps its default.
    visit.temperatureUnit = selectedValue<TemperatureUnit>(temperatureUnitComboBox);
    visit.pulseRate = Utilities::toInteger(pulseRateLineEdit->text());
    visit.pulseRateType = selectedValue<PulseRateType>(pulseRateTypeComboBox);
    visit.systolicBloodPressure = Utilities::toInteger(systolicReadingField()->text());
    visit.diastolicBloodPressure = Utilities::toInteger(diastolicReadingField()->text());
    visit.weight = Utilities::toInteger(weightLineEdit->text());
    visit.weightUnit = selectedValue<WeightUnit>(weightUnitComboBox);
    visit.height = Utilities::toFloat(heightLineEdit->text());
    visit.heightUnit = selectedValue<HeightUnit>(heightUnitComboBox);
    visit.respiratoryRate = Utilities::toInteger(respiratoryRateLineEdit->text());
    visit.oxygenSaturation = Utilities::toInteger(oxygenSaturationLineEdit->text());
    const QVariant painLevel = painLevelComboBox->currentData();
    // The empty first entry has no data, so its invalid variant becomes none. Converting it
    // straight to a number would give 0 and record a pain level that nobody chose.
    visit.painLevel = painLevel.isValid() ? std::optional<int>(painLevel.toInt()) : std::nullopt;
    visit.bloodGlucoseLevel = Utilities::toFloat(bloodGlucoseLineEdit->text());
    visit.bloodGlucoseLevelUnit = selectedValue<BloodGlucoseLevelUnit>(bloodGlucoseComboBox);
    visit.notes = notePlainTextEdit->toPlainText();
    // Each list goes over in two parts: the records still shown, and the stored ones the user
    // removed. Both are needed, as a record merely absent from the first is not named for deletion
    // anywhere else. The removal lists are not emptied here, so a second attempt to store carries
    // them again.
    visit.complaints = complaintsTableModel->items();
    visit.complaintsToDelete = complaintsToDelete;
    visit.investigations = investigationsTableModel->items();
    visit.investigationsToDelete = investigationsToDelete;
    visit.diagnoses = diagnosesTableModel->items();
    visit.diagnosesToDelete = diagnosesToDelete;
    visit.treatments = treatmentsListModel->items();
    visit.treatmentsToDelete = treatmentsToDelete;
    visit.prescriptions = prescriptionsTableModel->items();
    visit.prescriptionsToDelete = prescriptionsToDelete;
}

// Puts a stored visit into a freshly initialized form. Fields without a value in the record are
// mostly skipped and keep their defaults. The lists are added to and not replaced, so the method
// is meant to run once per dialog.
void PatientVisitDialog::populateViewsWithPatientVisit(const PatientVisit& visit)
{
    Utilities::showDate(patientVisitDateTimeEdit, visit.visitDate);
    // Reading and unit belong together: without a temperature the unit box keeps its preselected
    // unit, whatever the record says.
    if (visit.temperature) {
        Utilities::showNumber(temperatureLineEdit, visit.temperature);
        selectValue<TemperatureUnit>(temperatureUnitComboBox, visit.temperatureUnit);
    }
    if (visit.pulseRate) {
        Utilities::showNumber(pulseRateLineEdit, visit.pulseRate);
        selectValue<PulseRateType>(pulseRateTypeComboBox, visit.pulseRateType);
    }
    // Each reading is shown by itself, so a visit with only one of them fills only its field.
    if (visit.systolicBloodPressure)
        Utilities::showNumber(systolicReadingField(), visit.systolicBloodPressure);
    if (visit.diastolicBloodPressure)
        Utilities::showNumber(diastolicReadingField(), visit.diastolicBloodPressure);
    if (visit.weight) {
        Utilities::showNumber(weightLineEdit, visit.weight);
        selectValue<WeightUnit>(weightUnitComboBox, visit.weightUnit);
    }
    if (visit.height) {
        Utilities::showNumber(heightLineEdit, visit.height);
        selectValue<HeightUnit>(heightUnitComboBox, visit.heightUnit);
    }
    if (visit.respiratoryRate)
        Utilities::showNumber(respiratoryRateLineEdit, visit.respiratoryRate);
    if (visit.oxygenSaturation)
        Utilities::showNumber(oxygenSaturationLineEdit, visit.oxygenSaturation);
    // The level is looked up by its data and not used as an index: level 7 is found at index 8,
    // and no level selects the empty entry at 0. A level that is not in the box gives -1, which
    // leaves the box without a current entry.
    painLevelComboBox->setCurrentIndex(visit.painLevel ? painLevelComboBox->findData(*visit.painLevel) : 0);
    if (visit.bloodGlucoseLevel) {
        Utilities::showNumber(bloodGlucoseLineEdit, visit.bloodGlucoseLevel);
        selectValue<BloodGlucoseLevelUnit>(bloodGlucoseComboBox, visit.bloodGlucoseLevelUnit);
    }
    notePlainTextEdit->setPlainText(visit.notes.value_or(QString()));
    // The same shared records go into the models, so editing an item in its dialog changes the
    // record that the visit holds as well.
    complaintsTableModel->add(visit.complaints);
    investigationsTableModel->add(visit.investigations);
    // The columns were fitted while the table was empty and have to be fitted again to the loaded
    // texts.
    prepareTable(investigationsTableView);
    diagnosesTableModel->add(visit.diagnoses);
    prepareTable(diagnosesTableView);
    treatmentsListModel->add(visit.treatments);
    prescriptionsTableModel->add(visit.prescriptions);
    prepareTable(prescriptionsTableView);
}

void PatientVisitDialog::choosePatientButtonClicked()
{
    operation([this] {
        // The chooser has to be finished when the call returns, since the list is local and read
        // right after it. A replacement given to patientChooser must therefore wait for its choice
        // too.
        QList<std::shared_ptr<Patient>> chosen;
        currentPatientChooser()(chosen, this);
        // Without a choice the patient chosen earlier stays.
        if (!chosen.isEmpty())
            showPatient(chosen.first());
    });
}

void PatientVisitDialog::patientVisitTemplatesButtonClicked()
{
    operation([this] {
        // The chooser gets the templates from the cache and reports through
        // patientVisitTemplatesObserver, so this method does not wait for a result and the visit
        // can be edited while the chooser is open.
        ChooseTemplateDialog* chooser = MyQDialog::create<ChooseTemplateDialog>(
            PickListCaches::templates(TemplateType::PATIENT_VISIT), TemplateType::PATIENT_VISIT,
            patientVisitTemplatesObserver);
        // Nothing here keeps the pointer, so the chooser has to delete itself when it is closed.
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->show();
    });
}

void PatientVisitDialog::cancelButtonClicked()
{
    // Set before close(), because close() delivers the close event at once and a later change of
    // the flag would come too late for it.
    skipSaveConfirmation = true;
    close();
}

void PatientVisitDialog::addComplaintButtonClicked()
{
    // The model is already up to date when this returns, so the columns can be fitted directly
    // after it, also when the user cancelled.
    addThroughDialog<AddComplaintDialog>(complaintsTableModel);
    refreshComplaintsTable();
}

void PatientVisitDialog::editComplaintButtonClicked()
{
    // Edit works on the current row alone, while Remove takes the whole selection.
    editThroughDialog<EditComplaintDialog>(complaintsTableModel,
                                           currentRecord(complaintsTableView, complaintsTableModel));
    refreshComplaintsTable();
}

void PatientVisitDialog::removeComplaintButtonClicked()
{
    // The selection is collected as an argument, before the first record leaves the model; reading
    // it during the removal would give shifted rows.
    removeSelected(complaintsTableModel, Utilities::selectedItems<Complaint>(complaintsTableView), complaintsToDelete,
                   false);
}

void PatientVisitDialog::complaintsTableViewCurrentRowChanged()
{
    // The buttons are only ever enabled here, not disabled again when the list becomes empty. A
    // click without a record is handled further on: Edit shows a message and Remove returns at
    // once.
    enableButtons(editComplaintButton, removeComplaintButton, true);
}

void PatientVisitDialog::complaintsTableViewDoubleClicked()
{
    // A double click takes the same path as the Edit button, so both open the same dialog and
    // refresh the table alike.
    editComplaintButtonClicked();
}

void PatientVisitDialog::addInvestigationButtonClicked()
{
    // The visit's date goes to the new investigation's dialog. It is read at the click, so it is
    // the date now in the form and not the one from when the dialog was opened.
    addThroughDialog<AddInvestigationDialog>(investigationsTableModel, Utilities::dateOf(patientVisitDateTimeEdit));
    prepareTable(investigationsTableView);
}

void PatientVisitDialog::editInvestigationButtonClicked()
{
    editThroughDialog<EditInvestigationDialog>(investigationsTableModel,
                                               currentRecord(investigationsTableView, investigationsTableModel));
    // An edited name or note can need another width, so the columns are fitted after the dialog,
    // whether it was confirmed or cancelled.
    prepareTable(investigationsTableView);
}

void PatientVisitDialog::removeInvestigationButtonClicked()
{
    // Removed investigations that were stored before are kept in investigationsToDelete until
    // updatePatientVisit passes them on.
    removeSelected(investigationsTableModel, Utilities::selectedItems<Investigation>(investigationsTableView),
                   investigationsToDelete, false);
}

void PatientVisitDialog::investigationsTableViewCurrentRowChanged()
{
    enableButtons(editInvestigationButton, removeInvestigationButton, true);
}

void PatientVisitDialog::investigationsTableViewDoubleClicked()
{
    editInvestigationButtonClicked();
}

void PatientVisitDialog::addDiagnosisButtonClicked()
{
    // A diagnosis needs nothing from the visit, so its dialog gets only the list for the result.
    addThroughDialog<AddDiagnosisDialog>(diagnosesTableModel);
    prepareTable(diagnosesTableView);
}

void PatientVisitDialog::editDiagnosisButtonClicked()
{
    editThroughDialog<EditDiagnosisDialog>(diagnosesTableModel, currentRecord(diagnosesTableView, diagnosesTableModel));
    prepareTable(diagnosesTableView);
}

void PatientVisitDialog::removeDiagnosisButtonClicked()
{
    // Diagnoses are taken out one by one, as the last argument says; only the prescriptions leave
    // in one step.
    removeSelected(diagnosesTableModel, Utilities::selectedItems<Diagnosis>(diagnosesTableView), diagnosesToDelete,
                   false);
}

void PatientVisitDialog::diagnosesTableViewCurrentRowChanged()
{
    enableButtons(editDiagnosisButton, removeDiagnosisButton, true);
}

void PatientVisitDialog::diagnosesTableViewDoubleClicked()
{
    editDiagnosisButtonClicked();
}

void PatientVisitDialog::addTreatmentButtonClicked()
{
    // No column fitting follows as it does for the tables, because treatments are shown in a list
    // view without columns.
    addThroughDialog<AddTreatmentDialog>(treatmentsListModel);
}

void PatientVisitDialog::editTreatmentButtonClicked()
{
    // The same check as in currentRecord, written out here because that helper accepts only a
    // table view and a table model.
    const std::shared_ptr<Treatment> treatment = treatmentsListView->model() == treatmentsListModel
        ? Utilities::selectedItem<Treatment>(treatmentsListView)
        : nullptr;
    editThroughDialog<EditTreatmentDialog>(treatmentsListModel, treatment);
}

void PatientVisitDialog::removeTreatmentButtonClicked()
{
    // The view allows several selected treatments, and each stored one among them is noted for
    // deletion.
    removeSelected(treatmentsListModel, Utilities::selectedItems<Treatment>(treatmentsListView), treatmentsToDelete,
                   false);
}

void PatientVisitDialog::treatmentsListViewCurrentRowChanged()
{
    enableButtons(editTreatmentButton, removeTreatmentButton, true);
}

void PatientVisitDialog::treatmentsListViewDoubleClicked()
{
    editTreatmentButtonClicked();
}

void PatientVisitDialog::addPrescriptionButtonClicked()
{
    // The record is added to the form's model only; it is stored together with the visit.
    addThroughDialog<AddPrescriptionDialog>(prescriptionsTableModel);
    prepareTable(prescriptionsTableView);
}

void PatientVisitDialog::editPrescriptionButtonClicked()
{
    editThroughDialog<EditPrescriptionDialog>(prescriptionsTableModel,
                                              currentRecord(prescriptionsTableView, prescriptionsTableModel));
    prepareTable(prescriptionsTableView);
}

void PatientVisitDialog::removePrescriptionButtonClicked()
{
    // The selected prescriptions go to the model in a single call instead of one call for each
    // record. Noting the stored ones for deletion works as in the other lists.
    removeSelected(prescriptionsTableModel, Utilities::selectedItems<Prescription>(prescriptionsTableView),
                   prescriptionsToDelete, true);
}

void PatientVisitDialog::prescriptionsTableViewCurrentRowChanged()
{
    // Follows the same rule as the other lists: the first current row makes both buttons
    // available.
    enableButtons(editPrescriptionButton, removePrescriptionButton, true);
}

void PatientVisitDialog::prescriptionsTableViewDoubleClicked()
{
    editPrescriptionButtonClicked();
}
