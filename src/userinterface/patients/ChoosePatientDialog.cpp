#include "userinterface/patients/ChoosePatientDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "enumeration/Language.h"
#include "userinterface/patients/PatientsTable.h"
#include "userinterface/patients/PatientsTableModel.h"
#include "webservice/client/WebServiceClient.h"

#include <QCoreApplication>
#include <QKeyEvent>

ChoosePatientDialog::ChoosePatientDialog(QList<std::shared_ptr<Patient>>& patientsCollection)
    : patientsCollection(patientsCollection)
{
}

void ChoosePatientDialog::retranslateUi()
{
    setWindowTitle(Text::choosePatient.value_or(QString()));
    searchLineEdit->setPlaceholderText(Text::nameOrIdentificationCardOrPhone.value_or(QString()));
    okButton->setText(Text::ok.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void ChoosePatientDialog::initialize()
{
    okButton->setDefault(true);
    setFocus();
    displayedFieldsMap = TableColumns{{QStringLiteral("name"), TextKey::name},
                                      {QStringLiteral("mobile"), TextKey::mobile},
                                      {QStringLiteral("cityDisplayName"), TextKey::city}};
    const std::shared_ptr<Settings> settings = ApplicationState::settings();
    if (settings && settings->language == value(Language::ARABIC)) {
        QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
        QCoreApplication::sendEvent(searchLineEdit, &direction);
    }
    operation([this] { search(); });
    patientsCollection.clear();
    connect(searchLineEdit, &QLineEdit::textEdited, this, &ChoosePatientDialog::searchPatients);
    connect(okButton, &QPushButton::clicked, this, &ChoosePatientDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ChoosePatientDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
}

void ChoosePatientDialog::searchPatients()
{
    operation([this] { search(); });
}

void ChoosePatientDialog::search()
{
    const std::shared_ptr<WebServiceClient> client = webServiceClient;
    Utilities::populatePatientsTable(
        patientsTableView, Utilities::patientSearchFor(searchLineEdit->text()), displayedFieldsMap,
        standaloneMode() ? patientDAO : nullptr,
        [client](const Payload& envelope) { return client->findPatientForSelection(envelope); },
        PatientsTableModel::defaultPageSize);
}

void ChoosePatientDialog::okButtonClicked()
{
    const std::shared_ptr<Patient> patient = selectedItem<Patient>(patientsTableView);
    if (!patient) {
        showErrorMessage(TextKey::patientNotSelected);
        return;
    }
    patientsCollection.append(patient);
    close();
}

void ChoosePatientDialog::cancelButtonClicked()
{
    close();
}
