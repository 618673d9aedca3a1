/*
 * Collects a patient, a folder, a type and a date range, and turns them into a search for the
 * download. The patient comes from the constructor or, through patientList, from the chooser, and
 * both ways end in selectedPatient. Pressing View checks the fields in a fixed order, and the
 * first one that fails ends the attempt with an exception inside operation(). Once the download is
 * started this window closes, as the download has its own.
 */
#include "userinterface/investigations/ViewInvestigationsDialog.h"

#include "bean/Text.h"
#include "database/model/Patient.h"
#include "database/search/InvestigationSearch.h"
#include "enumeration/Icon.h"
#include "enumeration/InvestigationType.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/investigations/ApplicationUtilitiesDownload.h"
#include "userinterface/patients/ChoosePatientDialog.h"

#include <QDate>
#include <QFileInfo>

namespace {

// Moves two indexes inwards and copies what lies between them. A text of one space, "out" and one
// space gives start 1 and end 4, so "out" remains. For a text of blanks alone, start reaches end
// and the result is empty.
QString trimmedOfControlCharacters(const QString& text)
{
    // Leading and trailing characters up to U+0020, as a folder text is
    // judged empty.
    int start = 0;
    int end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

} // namespace

// A null patient is allowed: initialize() then leaves the Choose button visible.
ViewInvestigationsDialog::ViewInvestigationsDialog(std::shared_ptr<Patient> patient)
    : selectedPatient(std::move(patient))
{
}

// This also empties the patient's name, so showSelectedPatient() has to run afterwards for a name
// to be seen.
void ViewInvestigationsDialog::retranslateUi()
{
    setWindowTitle(Text::viewInvestigations.value_or(QString()));
    patientLabel->setText(Text::patient.value_or(QString()));
    fromLabel->setText(Text::from.value_or(QString()));
    locationLabel->setText(Text::location.value_or(QString()));
    toLabel->setText(Text::to.value_or(QString()));
    typeLabel->setText(Text::type.value_or(QString()));
    choosePatientButton->setText(Text::choose.value_or(QString()));
    chooseLocationButton->setText(Text::choose.value_or(QString()));
    selectedPatientLabel->setText(QString());
    viewButton->setText(Text::view.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void ViewInvestigationsDialog::initialize()
{
    setWindowIcon(value(Icon::INVESTIGATIONS));
    viewButton->setDefault(true);
    // Opened on 31 March 2025, the window proposes 28 February 2025 to 1 April 2025, both at
    // midnight.
    const QDate today = QDate::currentDate();
    // addMonths keeps the day, or takes the last day of a shorter month.
    fromDateTimeEdit->setDateTime(QDateTime(today.addMonths(-1), QTime(0, 0)));
    toDateTimeEdit->setDateTime(QDateTime(today.addDays(1), QTime(0, 0)));
    connect(choosePatientButton, &QPushButton::clicked, this, &ViewInvestigationsDialog::choosePatientButtonClicked);
    populateComboBox(typeComboBox, Enums::values<InvestigationType>(), true);
    connect(chooseLocationButton, &QPushButton::clicked, this, &ViewInvestigationsDialog::chooseLocationButtonClicked);
    connect(viewButton, &QPushButton::clicked, this, &ViewInvestigationsDialog::viewButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ViewInvestigationsDialog::cancelButtonClicked);
    cancelButton->setIcon(value(Icon::CANCEL));
    // A patient given at construction is fixed, so the way to choose another is taken away.
    if (selectedPatient) {
        showSelectedPatient();
        choosePatientButton->hide();
    }
}

void ViewInvestigationsDialog::showSelectedPatient()
{
    selectedPatientLabel->setText(selectedPatient && selectedPatient->name ? *selectedPatient->name : QString());
}

void ViewInvestigationsDialog::choosePatientButtonClicked()
{
    operation([this] {
        // The chooser works with patientList, a member, because show() returns at once and the
        // list must outlive this call.
        auto* chooser = MyQDialog::create<ChoosePatientDialog>(patientList);
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        connect(chooser, &QDialog::finished, this, &ViewInvestigationsDialog::choosePatientDialogFinished);
        chooser->show();
    });
}

void ViewInvestigationsDialog::choosePatientDialogFinished()
{
    // An empty list means that no choice was made; the patient selected before, if there was one,
    // stays.
    if (patientList.isEmpty())
        return;
    selectedPatient = patientList.first();
    showSelectedPatient();
}

void ViewInvestigationsDialog::chooseLocationButtonClicked()
{
    FileDialogRequest request;
    request.parent = this;
    request.directory = locationLineEdit->text();
    // No value means that no folder was chosen, and the text already entered is kept.
    if (const std::optional<QString> folder = UserInteraction::current().chooseFolder(request))
        locationLineEdit->setText(*folder);
}

void ViewInvestigationsDialog::viewButtonClicked()
{
    operation([this] {
        // Each throw skips the close() at the end, so the window stays open with its input.
        if (!selectedPatient)
            throw ValidationException(TextKey::patientNotSelected);
        const QString location = locationLineEdit->text();
        // The trimmed copy serves this test alone; the folder check and the download get the text
        // as entered.
        if (trimmedOfControlCharacters(location).isEmpty())
            throw ValidationException(TextKey::locationNotSpecified);
        const std::optional<InvestigationType> type = selectedItem<InvestigationType>(typeComboBox);
        if (!type)
            throw ValidationException(TextKey::typeRequired);
        // Checked last, once the text is known not to be blank.
        if (!QFileInfo(location).isDir())
            throw ValidationException(TextKey::locationDoesNotExist);
        InvestigationSearch search;
        search.patientId = selectedPatient->patientId;
        search.investigationType = ::value(*type);
        search.fromCreationDate = Utilities::dateOf(fromDateTimeEdit);
        search.toCreationDate = Utilities::dateOf(toDateTimeEdit);
        // Returns while the files are still being written, so closing here does not wait for the
        // download.
        ApplicationUtilities::downloadInvestigations(search, location);
        close();
    });
}

void ViewInvestigationsDialog::cancelButtonClicked()
{
    close();
}
