/*
 * Fills, translates and reads back the patient form for the derived dialogs. initialize() prepares
 * empty fields and lists, populateViewsWithPatientProfile() adds a patient's note and tables, and
 * updatePatient() copies everything into a record. The city list is special in that one entry is
 * an action rather than a city, which affects both its signal and how its choice is read. A
 * derived initialize() calls this one first, because its later steps rely on the filled lists.
 */
#include "userinterface/patients/PatientDialog.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "enumeration/Gender.h"
#include "enumeration/Icon.h"
#include "enumeration/MaritalStatus.h"
#include "exception/ValidationException.h"
#include "userinterface/picklists/AddPresetDialog.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>

void PatientDialog::retranslateUi()
{
    patientLabel->setText(Text::patient.value_or(QString()));
    choosePatientButton->setText(Text::choose.value_or(QString()));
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
    retranslateProfile();
    // Set after retranslateProfile(), so these texts and the empty tooltips have the last word on
    // the add buttons.
    addMedicalProblemButton->setText(Text::newMedicalProblem.value_or(QString()));
    addMedicalProblemButton->setToolTip(QString());
    addMedicationButton->setText(Text::newMedication.value_or(QString()));
    addMedicationButton->setToolTip(QString());
    addAllergyButton->setText(Text::newAllergy.value_or(QString()));
    addAllergyButton->setToolTip(QString());
    okButton->setText(Text::ok.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void PatientDialog::initialize()
{
    okButton->setDefault(true);
    // The validator matches the whole text, so 0912 can be typed but neither 09-12 nor +912. An
    // emptied field is still possible, and updatePatient() reads it as an empty text.
    const QRegularExpression digits(QStringLiteral("\\d+"));
    for (QLineEdit* field : {identificationCardLineEdit, mobileLineEdit, telephoneLineEdit})
        field->setValidator(new QRegularExpressionValidator(digits, this));
    populateComboBox(genderComboBox, Enums::values<Gender>(), true);
    populateCities();
    // Connected after the list is filled, because adding entries changes the current index and
    // would call the slot while the dialog is still being built.
    connect(cityComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PatientDialog::cityComboBoxCurrentIndexChanged);
    Utilities::showDate(birthDateEdit, std::nullopt);
    populateComboBox(maritalStatusComboBox, Enums::values<MaritalStatus>(), true);

    initializeProfile();
    tabWidget->setCurrentWidget(generalWidget);
    connect(cancelButton, &QPushButton::clicked, this, &PatientDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
    // The General tab's left column, then its right one, then the buttons:
    // typing starts in the name.
    Utilities::orderTabs({nameLineEdit, identificationCardLineEdit, mobileLineEdit, cityComboBox, addressLineEdit,
                          genderComboBox, emailLineEdit, telephoneLineEdit, maritalStatusComboBox, birthDateEdit,
                          okButton, cancelButton});
}

void PatientDialog::populateCities()
{
    ApplicationUtilities::poplulateComboBoxWithPresets(cityComboBox, *PickListCaches::presets(PresetType::CITY),
                                                       PresetType::CITY);
}

std::shared_ptr<Patient> PatientDialog::createPatient()
{
    auto patient = std::make_shared<Patient>();
    // Goes through the virtual updatePatient(), so creating and editing read the form by the same
    // rules; if that throws, the new record is simply discarded.
    updatePatient(*patient);
    return patient;
}

void PatientDialog::initializeCity(const std::optional<qint64>& cityPresetId)
{
    ApplicationUtilities::selectPreset(cityComboBox, PresetType::CITY, cityPresetId);
}

std::shared_ptr<Preset> PatientDialog::selectedCity()
{
    // The "add new" entry is tested first so that leaving it selected counts as no city, just like
    // the empty entry.
    if (ApplicationUtilities::addNewEntrySelected(cityComboBox))
        return nullptr;
    return selectedItem<Preset>(cityComboBox);
}

void PatientDialog::populateViewsWithPatientProfile(const Patient& patient)
{
    // appendPlainText() adds to the text already there, so a second call on the same dialog would
    // show the note twice.
    if (patient.notes)
        profileNotePlainTextEdit->appendPlainText(*patient.notes);
    populateProfile(patient, true);
    // The unique connections let this method run again without one double click opening the item's
    // dialog twice.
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
    // An empty line gives an empty text here, not a missing value, whereas a combo box without a
    // choice gives none.
    patient.name = text(nameLineEdit);
    const std::optional<Gender> gender = selectedItem<Gender>(genderComboBox);
    // The record holds the enum's text rather than the enum, and EditPatientDialog turns it back
    // with enumConstant() when it loads.
    patient.gender = gender ? std::optional<QString>(value(*gender)) : std::nullopt;
    patient.identificationCard = text(identificationCardLineEdit);
    patient.email = text(emailLineEdit);
    patient.telephone = text(telephoneLineEdit);
    patient.mobile = text(mobileLineEdit);
    const std::shared_ptr<Preset> city = selectedCity();
    // Just the id goes into the record. A null city and a preset without an id both end as no
    // value, which also clears the city of an edited patient.
    patient.cityPresetId = city ? city->presetId : std::nullopt;
    patient.address = text(addressLineEdit);
    // If this throws, the fields above are already in the record while the note and tables are
    // not, so a caller must not store the record after a failure.
    patient.birthDate = Utilities::typedDateOf(birthDateEdit, TextKey::birthDateNotValid);
    const std::optional<MaritalStatus> maritalStatus = selectedItem<MaritalStatus>(maritalStatusComboBox);
    patient.maritalStatus = maritalStatus ? std::optional<QString>(value(*maritalStatus)) : std::nullopt;
    patient.notes = profileNotePlainTextEdit->toPlainText().trimmed();
    // Comes last, once the general fields have been read, and brings in the table rows and the
    // removal lists.
    updateProfile(patient);
}

// Runs on every change of index, whether by the user or by code, so code that selects a city has
// to block the signal if no offer is wanted.
void PatientDialog::cityComboBoxCurrentIndexChanged()
{
    AddPresetDialog::offerNewPreset(cityComboBox, PresetType::CITY);
}

void PatientDialog::cancelButtonClicked()
{
    close();
}
