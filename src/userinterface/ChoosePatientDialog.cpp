/*
 * Lets the user search for patients and pick one. Each edit of the search box runs search(), which
 * turns the text into criteria and puts a new model behind the table, paged from the database in
 * standalone mode or filled from the web service otherwise. OK appends the selected patient to
 * patientsCollection and closes; Cancel closes without adding any.
 */
#include "userinterface/ChoosePatientDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/dao/PatientDAO.h"
#include "enumeration/Icon.h"
#include "enumeration/Language.h"
#include "userinterface/component/PatientsTableModel.h"
#include "webservice/client/WebServiceClient.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>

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
    // Has to be set before the first search() below, which hands these columns to the model.
    displayedFieldsMap = TableColumns{{QStringLiteral("name"), TextKey::name},
                                      {QStringLiteral("mobile"), TextKey::mobile},
                                      {QStringLiteral("cityDisplayName"), TextKey::city}};
    const std::shared_ptr<Settings> settings = ApplicationState::settings();
    if (settings && settings->language == value(Language::ARABIC)) {
        // A line edit takes this key as the order to lay its text out right to left. sendEvent
        // delivers at once and takes no ownership, so the event may live on the stack.
        QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
        QCoreApplication::sendEvent(searchLineEdit, &direction);
    }
    operation([this] { search(); });
    // Starts empty, so it stays empty unless OK appends a patient.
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
    const QString text = searchLineEdit->text();
    PatientSearch criteria;
    // One digit anywhere sends the whole text to the number criterion: "059" and "Sara 2" go
    // there, "Sara" and an empty box go to the name.
    if (text.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        criteria.identificationCardOrTelephoneOrMobileContains = text;
    else
        criteria.nameContains = text;
    QAbstractItemModel* model = nullptr;
    if (standaloneMode()) {
        // Every matching patient may be a whole practice: read in pages.
        const std::shared_ptr<PatientDAO> dao = patientDAO;
        // The lambda holds its own reference to the DAO, so it stays usable for pages the model
        // reads after this method returns.
        model = new PatientsTableModel(
            criteria, [dao](PatientSearch& page) { return dao->find(&page); }, displayedFieldsMap);
    } else {
        Payload envelope = payload();
        envelope.patientSearch = std::make_shared<PatientSearch>(criteria);
        model = new MyQTableModel<Patient>(webServiceClient->findPatientForSelection(envelope), displayedFieldsMap);
    }
    // The view becomes the model's owner.
    model->setParent(patientsTableView);
    Utilities::replaceModel(patientsTableView, model);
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
