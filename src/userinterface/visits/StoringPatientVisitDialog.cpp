#include "userinterface/visits/StoringPatientVisitDialog.h"

#include "database/model/PatientVisit.h"
#include "enumeration/Choice.h"
#include "enumeration/Icon.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "utility/Logging.h"

#include <QCloseEvent>

#include <exception>

void StoringPatientVisitDialog::initialize()
{
    PatientVisitDialog::initialize();
    doctorLabel->hide();
    doctorComboBox->hide();
    setWindowIcon(value(Icon::PATIENT_VISIT));
    connect(okButton, &QPushButton::clicked, this, &StoringPatientVisitDialog::okButtonClicked);
    okButton->setDefault(true);
}

void StoringPatientVisitDialog::okButtonClicked()
{
    if (save())
        close();
}

bool StoringPatientVisitDialog::save()
{
    std::shared_ptr<PatientVisit> stored;
    operation([this, &stored] {
        const std::shared_ptr<PatientVisit> visit = visitToStore();
        visit->validate();
        store(*visit);
        stored = visit;
    });
    if (!stored)
        return false;
    // Stored: from here on the dialog must not store the visit again.
    skipSaveConfirmation = true;
    try {
        afterStore(stored);
    } catch (const std::exception& failure) {
        static const Logging::Logger log = Logging::logger("StoringPatientVisitDialog");
        Logging::error(*log, QStringLiteral("A step after storing a patient visit failed"), failure);
    } catch (...) {
        static const Logging::Logger log = Logging::logger("StoringPatientVisitDialog");
        Logging::error(*log, QStringLiteral("A step after storing a patient visit failed"), std::current_exception());
    }
    showSuccessMessage(successMessage());
    return true;
}

void StoringPatientVisitDialog::afterStore(const std::shared_ptr<PatientVisit>&)
{
}

bool StoringPatientVisitDialog::mayClose()
{
    if (!skipSaveConfirmation && Utilities::showConfirmDialog(TextKey::unsavedChanges, true) == Choice::OK
        && !save())
        return false;
    skipSaveConfirmation = true;
    return true;
}

void StoringPatientVisitDialog::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    PatientVisitDialog::closeEvent(event);
}

void StoringPatientVisitDialog::reject()
{
    if (mayClose())
        PatientVisitDialog::reject();
}
