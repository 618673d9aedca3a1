/*
 * Fills and reads the patient form. initialize() prepares the fields and buttons,
 * populateViewsWithPatientProfile() puts the note and the three item lists on screen, and
 * updatePatient() copies everything back into a record. The ProfileTable template does the work of
 * the three tables, and the button slots only pass it the right view, model and removal list. The
 * model pointers are null until populateViewsWithPatientProfile() has run, so it must come before
 * any add or updatePatient(). storeUndoingKeys() wraps a save so that a failed one can be tried
 * again.
 */
#include "userinterface/PatientDialog.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "enumeration/Gender.h"
#include "enumeration/Icon.h"
#include "enumeration/MaritalStatus.h"
#include "exception/ValidationException.h"
#include "userinterface/AddPresetDialog.h"
#include "userinterface/ChooseTemplateDialog.h"
#include "userinterface/ProfileItemDialogs.h"

#include <QHeaderView>
#include <QPointer>
#include <QRegularExpressionValidator>

namespace {

// The profile item dialogs of one table: add, edit and remove, the same
// for the three kinds.
template <class Kind>
struct ProfileTable {
    using Record = typename Kind::Record;
    using Rows = QList<std::shared_ptr<Record>>;

    static void refit(QTableView* view)
    {
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        view->resizeColumnsToContents();
    }

    // Shows the rows, with a missing list counting as empty, and returns the model that the dialog
    // keeps for add() and updatePatient(). Edit and remove stay disabled until a row becomes
    // current.
    static MyQTableModel<Record>* populate(QTableView* view, const std::optional<Rows>& rows, const TableColumns& columns,
                                           QPushButton* editButton, QPushButton* removeButton)
    {
        editButton->setEnabled(false);
        removeButton->setEnabled(false);
        MyQTableModel<Record>* model = Utilities::populateTable(view, rows.value_or(Rows()), columns);
        refit(view);
        // A view gets a new selection model when its model is set, so this connection must follow
        // populateTable(); made earlier, it would listen to the wrong object.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, editButton,
                         [editButton, removeButton] {
                             editButton->setEnabled(true);
                             removeButton->setEnabled(true);
                         });
        return model;
    }

    // The modal dialog reports through the list it was given: still empty after exec() means that
    // nothing is to be added. The model must not be null.
    static void add(QTableView* view, MyQTableModel<Record>* model)
    {
        Rows added;
        const std::unique_ptr<AddProfileItemDialog<Kind>> dialog(MyQDialog::create<AddProfileItemDialog<Kind>>(added));
        dialog->exec();
        if (added.isEmpty())
            return;
        model->add(added.first());
        refit(view);
    }

    // Opens the selected record in a dialog and then tells the model to show it afresh. With no
    // selection it throws, so callers run it through operation().
    static void edit(QTableView* view)
    {
        auto* model = dynamic_cast<MyQTableModel<Record>*>(view->model());
        const std::shared_ptr<Record> record = Utilities::selectedItem<Record>(view);
        if (model == nullptr || !record)
            throw ValidationException(TextKey::selectItemFirst);
        // The list holds the same shared object as the table row, not a copy, so a change made to
        // that object needs no copying back.
        Rows edited{record};
        {
            // The inner block destroys the dialog before the model is told of the change.
            const std::unique_ptr<EditProfileItemDialog<Kind>> dialog(
                MyQDialog::create<EditProfileItemDialog<Kind>>(edited));
            dialog->exec();
        }
        // Runs however the dialog was closed, as its result is not looked at.
        model->changed();
        refit(view);
    }

    // Takes the selected row out of the table and notes whether the save must delete it too. With
    // no selection it returns quietly, where edit() throws.
    static void remove(QTableView* view, QList<std::shared_ptr<Record>>& removals)
    {
        auto* model = dynamic_cast<MyQTableModel<Record>*>(view->model());
        const std::shared_ptr<Record> record = Utilities::selectedItem<Record>(view);
        if (model == nullptr || !record)
            return;
        model->remove(record);
        // Only an item with a key has been stored. Removing the item with key 7 takes away its row
        // and puts it in removals; an item added in this session has no key and leaves no trace.
        if (Kind::key(*record))
            removals.append(record);
    }
};

// Builds the four columns of one table. The kind is set into the two date field names:
// "Medication" gives "displayMedicationStartDate" and "displayMedicationEndDate", so it must be
// spelt as in the record's field names.
TableColumns itemColumns(TextKey nameHeader, const QString& kind)
{
    return TableColumns{{QStringLiteral("displayName"), nameHeader},
                        {QStringLiteral("display%1StartDate").arg(kind), TextKey::startDate},
                        {QStringLiteral("display%1EndDate").arg(kind), TextKey::endDate},
                        {QStringLiteral("notes"), TextKey::note}};
}

// Collects the items that have no key yet, skipping null pointers. The member pointer names the
// key field, so one template serves all three record types. The result shares the items, so
// undoKeys() later reaches the very objects that were saved.
template <class Item>
QList<std::shared_ptr<Item>> keyless(const std::optional<QList<std::shared_ptr<Item>>>& items,
                                     std::optional<qint64> Item::*key)
{
    QList<std::shared_ptr<Item>> found;
    for (const std::shared_ptr<Item>& item : items.value_or(QList<std::shared_ptr<Item>>())) {
        if (item && !((*item).*key))
            found.append(item);
    }
    return found;
}

// Makes the items new again by clearing both their own key and their link to the patient. Pass
// only items that had no key before the save, and no null pointers, since each one is dereferenced
// unchecked.
template <class Item>
void undoKeys(const QList<std::shared_ptr<Item>>& items, std::optional<qint64> Item::*key)
{
    for (const std::shared_ptr<Item>& item : items) {
        (*item).*key = std::nullopt;
        item->patientId = std::nullopt;
    }
}

} // namespace

void PatientDialog::retranslateUi()
{
    patientLabel->setText(Text::patient.value_or(QString()));
    choosePatientButton->setText(Text::choose.value_or(QString()));
    // Tabs are found through their widgets, so a title stays with its page if the tabs are
    // reordered. Text that is missing for a label or tab shows as empty.
    tabWidget->setTabText(tabWidget->indexOf(generalWidget), Text::general.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(notesWidget), Text::notes.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(medicalProblemsWidget), Text::medicalProblems.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(medicationsWidget), Text::medications.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(allergiesWidget), Text::allergies.value_or(QString()));
    nameLabel->setText(Text::name.value_or(QString()));
    identificationCardLabel->setText(Text::identificationCard.value_or(QString()));
    mobileLabel->setText(Text::mobile.value_or(QString()));
    cityLabel->setText(Text::city.value_or(QString()));
    addressLabel->setText(Text::address.value_or(QString()));
    genderLabel->setText(Text::gender.value_or(QString()));
    emailLabel->setText(Text::email.value_or(QString()));
    telephoneLabel->setText(Text::telephone.value_or(QString()));
    maritalStatusLabel->setText(Text::maritalStatus.value_or(QString()));
    birthDateLabel->setText(Text::birthDate.value_or(QString()));
    profileNoteTemplatesButton->setToolTip(Text::templates.value_or(QString()));
    addMedicalProblemButton->setText(Text::newMedicalProblem.value_or(QString()));
    addMedicalProblemButton->setToolTip(QString());
    addMedicationButton->setText(Text::newMedication.value_or(QString()));
    addMedicationButton->setToolTip(QString());
    addAllergyButton->setText(Text::newAllergy.value_or(QString()));
    addAllergyButton->setToolTip(QString());
    for (QPushButton* button : {editMedicalProblemButton, editMedicationButton, editAllergyButton})
        button->setToolTip(Text::edit.value_or(QString()));
    for (QPushButton* button : {removeMedicalProblemButton, removeMedicationButton, removeAllergyButton})
        button->setToolTip(Text::remove.value_or(QString()));
    okButton->setText(Text::ok.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

// Readies the form for input without any patient data; the profile tables get their models later,
// in populateViewsWithPatientProfile().
void PatientDialog::initialize()
{
    okButton->setDefault(true);
    // The validator matches the whole text, so typing a space, "+" or "-" is refused in these
    // fields. It acts on typing only: text set by the program is not held back, and a field can
    // still be left empty.
    const QRegularExpression digits(QStringLiteral("\\d+"));
    for (QLineEdit* field : {identificationCardLineEdit, mobileLineEdit, telephoneLineEdit})
        field->setValidator(new QRegularExpressionValidator(digits, this));
    populateComboBox(genderComboBox, Enums::values<Gender>(), true);
    // The cities are filled in before the signal is connected; the other way round, filling the
    // box would itself call the slot that offers a new preset.
    populateCities();
    connect(cityComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PatientDialog::cityComboBoxCurrentIndexChanged);
    // No date is passed, so the birth date starts out unset.
    Utilities::showDate(birthDateEdit, std::nullopt);
    populateComboBox(maritalStatusComboBox, Enums::values<MaritalStatus>(), true);

    connect(profileNoteTemplatesButton, &QPushButton::clicked, this, &PatientDialog::profileNoteTemplatesButtonClicked);
    connect(addMedicalProblemButton, &QPushButton::clicked, this, &PatientDialog::addMedicalProblemButtonClicked);
    connect(editMedicalProblemButton, &QPushButton::clicked, this, &PatientDialog::editMedicalProblemButtonClicked);
    connect(removeMedicalProblemButton, &QPushButton::clicked, this, &PatientDialog::removeMedicalProblemButtonClicked);
    connect(addMedicationButton, &QPushButton::clicked, this, &PatientDialog::addMedicationButtonClicked);
    connect(editMedicationButton, &QPushButton::clicked, this, &PatientDialog::editMedicationButtonClicked);
    connect(removeMedicationButton, &QPushButton::clicked, this, &PatientDialog::removeMedicationButtonClicked);
    connect(addAllergyButton, &QPushButton::clicked, this, &PatientDialog::addAllergyButtonClicked);
    connect(editAllergyButton, &QPushButton::clicked, this, &PatientDialog::editAllergyButtonClicked);
    connect(removeAllergyButton, &QPushButton::clicked, this, &PatientDialog::removeAllergyButtonClicked);
    profileNoteTemplatesButton->setIcon(value(Icon::TEMPLATE));
    for (QPushButton* button : {addMedicalProblemButton, addMedicationButton, addAllergyButton})
        button->setIcon(value(Icon::ADD));
    for (QPushButton* button : {editMedicalProblemButton, editMedicationButton, editAllergyButton})
        button->setIcon(value(Icon::EDIT));
    for (QPushButton* button : {removeMedicalProblemButton, removeMedicationButton, removeAllergyButton})
        button->setIcon(value(Icon::REMOVE));
    // The dialog opens on the general tab, whichever tab the form was designed with in front.
    tabWidget->setCurrentWidget(generalWidget);
    connect(cancelButton, &QPushButton::clicked, this, &PatientDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
}

// The cached list is dereferenced unchecked, so the cities must be available before the dialog is
// initialized.
void PatientDialog::populateCities()
{
    ApplicationUtilities::poplulateComboBoxWithPresets(cityComboBox, *ApplicationState::cities(), PresetType::CITY);
}

// The new record gets form values only and no patientId here, which is how storeUndoingKeys()
// knows it as a new patient.
std::shared_ptr<Patient> PatientDialog::createPatient()
{
    auto patient = std::make_shared<Patient>();
    updatePatient(*patient);
    return patient;
}

// Looks the id up in the cached cities. No id, or an id that the cache lacks, leaves city null,
// and the empty entry is selected.
void PatientDialog::initializeCity(const std::optional<qint64>& cityPresetId)
{
    std::shared_ptr<Preset> city;
    if (cityPresetId) {
        for (const std::shared_ptr<Preset>& cached : *ApplicationState::cities()) {
            if (cached && cached->presetId == cityPresetId) {
                city = cached;
                break;
            }
        }
    }
    select(cityComboBox, city);
    // A city can be in the cache and yet have no entry in the box. The index is then below zero,
    // and the empty entry is taken instead of leaving the box without a current one.
    if (cityComboBox->currentIndex() < 0)
        select(cityComboBox, std::shared_ptr<Preset>());
}

std::shared_ptr<Preset> PatientDialog::selectedCity()
{
    // The entry for adding a city is not a preset itself, so it counts as no city and must not
    // reach the record.
    if (ApplicationUtilities::addNewEntrySelected(cityComboBox))
        return nullptr;
    return selectedItem<Preset>(cityComboBox);
}

// Gives each table a model over the patient's own item objects, which are shared and not cloned.
// The note is appended to whatever the editor already holds.
void PatientDialog::populateViewsWithPatientProfile(const Patient& patient)
{
    if (patient.notes)
        profileNotePlainTextEdit->appendPlainText(*patient.notes);
    medicalProblemsTableModel = ProfileTable<MedicalProblemKind>::populate(
        medicalProblemsTableView, patient.medicalProblems,
        itemColumns(TextKey::medicalProblem, QStringLiteral("MedicalProblem")), editMedicalProblemButton,
        removeMedicalProblemButton);
    medicationsTableModel = ProfileTable<MedicationKind>::populate(
        medicationsTableView, patient.medications, itemColumns(TextKey::medication, QStringLiteral("Medication")),
        editMedicationButton, removeMedicationButton);
    allergiesTableModel = ProfileTable<AllergyKind>::populate(
        allergiesTableView, patient.allergies, itemColumns(TextKey::allergy, QStringLiteral("Allergy")),
        editAllergyButton, removeAllergyButton);
    // A second call must not connect the double click again, or one double click would open the
    // edit dialog twice. UniqueConnection ensures this and works here because the slots are member
    // functions, not lambdas.
    connect(medicalProblemsTableView, &QAbstractItemView::doubleClicked, this,
            &PatientDialog::editMedicalProblemButtonClicked, Qt::UniqueConnection);
    connect(medicationsTableView, &QAbstractItemView::doubleClicked, this, &PatientDialog::editMedicationButtonClicked,
            Qt::UniqueConnection);
    connect(allergiesTableView, &QAbstractItemView::doubleClicked, this, &PatientDialog::editAllergyButtonClicked,
            Qt::UniqueConnection);
}

void PatientDialog::updatePatient(Patient& patient)
{
    // The records' checks clear blank texts but trim none, and a name with
    // a stray blank would pass the uniqueness check beside the same name:
    // the form hands over its texts trimmed.
    const auto text = [](const QLineEdit* field) { return field->text().trimmed(); };
    patient.name = text(nameLineEdit);
    // Gender and marital status are kept in the record as the text value of the enum; the empty
    // entry becomes no value.
    const std::optional<Gender> gender = selectedItem<Gender>(genderComboBox);
    patient.gender = gender ? std::optional<QString>(value(*gender)) : std::nullopt;
    patient.identificationCard = text(identificationCardLineEdit);
    patient.email = text(emailLineEdit);
    patient.telephone = text(telephoneLineEdit);
    patient.mobile = text(mobileLineEdit);
    const std::shared_ptr<Preset> city = selectedCity();
    // Both the empty entry and the one for adding a city clear the city of the record.
    patient.cityPresetId = city ? city->presetId : std::nullopt;
    patient.address = text(addressLineEdit);
    patient.birthDate = Utilities::dateOf(birthDateEdit);
    const std::optional<MaritalStatus> maritalStatus = selectedItem<MaritalStatus>(maritalStatusComboBox);
    patient.maritalStatus = maritalStatus ? std::optional<QString>(value(*maritalStatus)) : std::nullopt;
    patient.notes = profileNotePlainTextEdit->toPlainText().trimmed();
    // The tables replace the record's lists whole, so rows added or removed on screen are carried
    // over without comparing old and new.
    patient.medicalProblems = medicalProblemsTableModel->items();
    patient.medications = medicationsTableModel->items();
    patient.allergies = allergiesTableModel->items();
    // The removal lists are copied and the dialog keeps its own, so a further call after a failed
    // save hands the same removals over again.
    patient.medicalProblemsToRemove = medicalProblemsToRemove;
    patient.medicationsToRemove = medicationsToRemove;
    patient.allergiesToRemove = allergiesToRemove;
}

// Notes what is new before the save, and on failure clears the keys of just those records. With
// one medication of key 5 and one without, a save that gives the second key 9 and then fails
// leaves 5 as it was and the second without a key.
void PatientDialog::storeUndoingKeys(Patient& patient, const std::function<void()>& save)
{
    // Must be read before save(), which may fill in patientId; afterwards a new patient would look
    // like a stored one.
    const bool newPatient = !patient.patientId;
    const auto newMedicalProblems = keyless(patient.medicalProblems, &MedicalProblem::medicalProblemId);
    const auto newMedications = keyless(patient.medications, &Medication::medicationId);
    const auto newAllergies = keyless(patient.allergies, &Allergy::allergyId);
    try {
        save();
    } catch (...) {
        // A patient that was already stored keeps its id and creation date, for they did not come
        // from this save.
        if (newPatient) {
            patient.patientId = std::nullopt;
            patient.creationDate = std::nullopt;
        }
        undoKeys(newMedicalProblems, &MedicalProblem::medicalProblemId);
        undoKeys(newMedications, &Medication::medicationId);
        undoKeys(newAllergies, &Allergy::allergyId);
        // Rethrows the same exception with its type kept, so the caller can still tell the kinds
        // of failure apart.
        throw;
    }
}

// Adds the chosen template as a new paragraph at the end of the note, so what was typed before
// stays.
void PatientDialog::patientProfileTemplatesObserver(const QString& text)
{
    profileNotePlainTextEdit->appendPlainText(text);
}

// Runs at each change of the index, including one made by initializeCity(), not just when the user
// picks an entry.
void PatientDialog::cityComboBoxCurrentIndexChanged()
{
    AddPresetDialog::offerNewPreset(cityComboBox, PresetType::CITY);
}

void PatientDialog::profileNoteTemplatesButtonClicked()
{
    operation([this] {
        // The callback holds a guarded pointer instead of this. It turns null when the dialog is
        // destroyed, and a template chosen after that is dropped.
        const QPointer<PatientDialog> dialog(this);
        const std::unique_ptr<ChooseTemplateDialog> chooser(MyQDialog::create<ChooseTemplateDialog>(
            PickListCaches::templates(TemplateType::PATIENT_PROFILE), TemplateType::PATIENT_PROFILE,
            [dialog](const QString& text) {
                if (dialog)
                    dialog->patientProfileTemplatesObserver(text);
            }));
        chooser->exec();
    });
}

void PatientDialog::addMedicalProblemButtonClicked()
{
    operation([this] { ProfileTable<MedicalProblemKind>::add(medicalProblemsTableView, medicalProblemsTableModel); });
}

// Also reached by a double click on the table. The exception that edit() throws when nothing is
// selected is raised inside operation().
void PatientDialog::editMedicalProblemButtonClicked()
{
    operation([this] { ProfileTable<MedicalProblemKind>::edit(medicalProblemsTableView); });
}

// Called without operation(), since a missing selection makes remove() return instead of throw.
void PatientDialog::removeMedicalProblemButtonClicked()
{
    ProfileTable<MedicalProblemKind>::remove(medicalProblemsTableView, medicalProblemsToRemove);
}

void PatientDialog::addMedicationButtonClicked()
{
    operation([this] { ProfileTable<MedicationKind>::add(medicationsTableView, medicationsTableModel); });
}

void PatientDialog::editMedicationButtonClicked()
{
    operation([this] { ProfileTable<MedicationKind>::edit(medicationsTableView); });
}

void PatientDialog::removeMedicationButtonClicked()
{
    ProfileTable<MedicationKind>::remove(medicationsTableView, medicationsToRemove);
}

void PatientDialog::addAllergyButtonClicked()
{
    operation([this] { ProfileTable<AllergyKind>::add(allergiesTableView, allergiesTableModel); });
}

void PatientDialog::editAllergyButtonClicked()
{
    operation([this] { ProfileTable<AllergyKind>::edit(allergiesTableView); });
}

void PatientDialog::removeAllergyButtonClicked()
{
    ProfileTable<AllergyKind>::remove(allergiesTableView, allergiesToRemove);
}

// Closes without calling updatePatient(), so neither the form fields nor the removal lists are
// copied into a record.
void PatientDialog::cancelButtonClicked()
{
    close();
}
