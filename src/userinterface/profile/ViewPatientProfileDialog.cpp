/*
 * Shows a patient's profile report in a web view and saves or prints it. The patient comes from
 * the opener or from ChoosePatientDialog, and both routes end in showPatientProfileReport(), which
 * sets patientId. Preview, PDF and print each build a fresh report and envelope from that one
 * field, so they concern the same patient. initialize() must run before a report is shown or the
 * window closes, because it creates reportPreview.
 */
#include "userinterface/profile/ViewPatientProfileDialog.h"

#include "bean/Text.h"
#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "enumeration/Icon.h"
#include "report/PatientProfileReport.h"
#include "userinterface/patients/ChoosePatientDialog.h"
#include "webservice/client/WebServiceClient.h"

#include <QCloseEvent>

void ViewPatientProfileDialog::retranslateUi()
{
    setWindowTitle(Text::viewPatientProfile.value_or(QString()));
    patientLabel->setText(Text::patient.value_or(QString()));
    choosePatientButton->setText(Text::choose.value_or(QString()));
    saveButton->setText(Text::save.value_or(QString()));
    closeButton->setText(Text::close.value_or(QString()));
    printButton->setText(Text::print.value_or(QString()));
}

void ViewPatientProfileDialog::initialize()
{
    closeButton->setDefault(true);
    setWindowIcon(value(Icon::PATIENT_PROFILE));
    // This takes the default over from the Close button, so Enter starts choosing a patient; with
    // a patient given by the opener, Close gets it back below.
    choosePatientButton->setDefault(true);
    connect(choosePatientButton, &QPushButton::clicked, this, &ViewPatientProfileDialog::choosePatientButtonClicked);
    connect(saveButton, &QPushButton::clicked, this, &ViewPatientProfileDialog::saveButtonClicked);
    // Save and Print stay hidden until a first report has been shown.
    saveButton->hide();
    connect(printButton, &QPushButton::clicked, this, &ViewPatientProfileDialog::printButtonClicked);
    printButton->hide();
    connect(closeButton, &QPushButton::clicked, this, &ViewPatientProfileDialog::closeButtonClicked);
    closeButton->setIcon(value(Icon::CLOSE));
    saveButton->setIcon(value(Icon::SAVE));
    printButton->setIcon(value(Icon::PRINT));
    // The report is in English whatever the language of the windows.
    patientProfileWebView->setLayoutDirection(Qt::LeftToRight);
    reportPreview = std::make_unique<ReportPreview>(
        patientProfileWebView,
        ReportRequests{&WebServiceClient::patientProfileReport, &WebServiceClient::patientProfileReportAsPdf,
                       &WebServiceClient::patientProfileReportAsPrintFile});
    // This comes after reportPreview is created, since showing the report uses it. With the
    // patient fixed by the opener, the row for choosing one is hidden.
    if (requestedPatientId) {
        patientWidget->hide();
        closeButton->setDefault(true);
        showPatientProfileReport(*requestedPatientId);
    }
}

PatientProfileReport ViewPatientProfileDialog::buildReport() const
{
    PatientProfileReport report;
    report.patient_id.value = patientId;
    return report;
}

Payload ViewPatientProfileDialog::envelope() const
{
    Payload envelope = payload();
    // The envelope carries the same patientId as the report, in the form of a search.
    envelope.patientSearch = std::make_shared<PatientSearch>();
    envelope.patientSearch->patientId = patientId;
    return envelope;
}

void ViewPatientProfileDialog::showPatientProfileReport(qint64 shownPatientId)
{
    // The id is set first because buildReport() and envelope() both read it. The buttons appear
    // only after show() has returned, so an exception there leaves them hidden for a first report.
    patientId = shownPatientId;
    reportPreview->show(buildReport(), envelope(), *webServiceClient);
    saveButton->show();
    printButton->show();
}

void ViewPatientProfileDialog::choosePatientButtonClicked()
{
    operation([this] {
        // The list is declared outside the inner block because it receives the choice and must
        // outlive the dialog, which is destroyed before the report is built.
        QList<std::shared_ptr<Patient>> chosen;
        {
            const std::unique_ptr<ChoosePatientDialog> dialog(MyQDialog::create<ChoosePatientDialog>(chosen));
            dialog->exec();
        }
        // Closing the chooser without a choice, or choosing an entry without a key, leaves the
        // report and the name on display as they were.
        if (chosen.isEmpty() || !chosen.first() || !chosen.first()->patientId)
            return;
        selectedPatientLabel->setText(chosen.first()->name.value_or(QString()));
        showPatientProfileReport(*chosen.first()->patientId);
    });
}

void ViewPatientProfileDialog::saveButtonClicked()
{
    operation([this] {
        // Without a patient there is nothing to save, and the click does nothing.
        if (patientId)
            reportPreview->savePdf(this, buildReport(), envelope(), *webServiceClient);
    });
}

void ViewPatientProfileDialog::printButtonClicked()
{
    operation([this] {
        if (patientId)
            reportPreview->print(this, buildReport(), envelope(), *webServiceClient);
    });
}

void ViewPatientProfileDialog::closeButtonClicked()
{
    close();
}

void ViewPatientProfileDialog::closeEvent(QCloseEvent* event)
{
    // The preview's files are removed before the base class handles the closing.
    reportPreview->removeFiles();
    ViewPatientProfileUI::closeEvent(event);
}
