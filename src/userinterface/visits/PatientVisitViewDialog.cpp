/*
 * Drives the window that previews the printable report of one visit. The constructor only keeps
 * the visit id; initialize() wires the buttons, creates the preview and shows the first page. Each
 * button action builds a fresh report object and a fresh payload from the same id, so preview, PDF
 * and print all concern the same visit. Closing removes the preview's files before the base class
 * handles the event.
 */
#include "userinterface/visits/PatientVisitViewDialog.h"

#include "bean/Text.h"
#include "database/search/PatientVisitSearch.h"
#include "enumeration/Icon.h"
#include "report/PatientVisitReport.h"
#include "webservice/client/WebServiceClient.h"

#include <QCloseEvent>

PatientVisitViewDialog::PatientVisitViewDialog(qint64 patientVisitId) : patientVisitId(patientVisitId)
{
}

void PatientVisitViewDialog::retranslateUi()
{
    setWindowTitle(Text::patientVisit.value_or(QString()));
    printButton->setText(Text::print.value_or(QString()));
    saveButton->setText(Text::save.value_or(QString()));
    closeButton->setText(Text::close.value_or(QString()));
}

void PatientVisitViewDialog::initialize()
{
    closeButton->setDefault(true);
    setWindowIcon(value(Icon::PATIENT_VISIT));
    connect(printButton, &QPushButton::clicked, this, &PatientVisitViewDialog::printButtonClicked);
    connect(saveButton, &QPushButton::clicked, this, &PatientVisitViewDialog::saveButtonClicked);
    connect(closeButton, &QPushButton::clicked, this, &PatientVisitViewDialog::closeButtonClicked);
    printButton->setIcon(value(Icon::PRINT));
    saveButton->setIcon(value(Icon::SAVE));
    closeButton->setIcon(value(Icon::CLOSE));
    // The report is in English whatever the language of the windows.
    patientVisitWebView->setLayoutDirection(Qt::LeftToRight);
    // The three service functions are handed over together, for the page, the PDF and the print
    // file. The preview must exist before show(), and before a click on Save or Print, since both
    // handlers dereference it unchecked.
    reportPreview = std::make_unique<ReportPreview>(
        patientVisitWebView, ReportRequests{&WebServiceClient::patientVisitReport, &WebServiceClient::patientVisitReportAsPdf,
                                            &WebServiceClient::patientVisitReportAsPrintFile});
    reportPreview->show(buildReport(), reportPayload(), *webServiceClient);
}

PatientVisitReport PatientVisitViewDialog::buildReport() const
{
    PatientVisitReport report;
    report.patient_visit_id.value = patientVisitId;
    return report;
}

// Starts from the common payload() and adds a search holding only the visit id. It must name the
// same visit as buildReport(), because both are passed side by side to the preview.
Payload PatientVisitViewDialog::reportPayload() const
{
    Payload envelope = payload();
    envelope.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    envelope.patientVisitSearch->patientVisitId = patientVisitId;
    return envelope;
}

void PatientVisitViewDialog::saveButtonClicked()
{
    operation([this] { reportPreview->savePdf(this, buildReport(), reportPayload(), *webServiceClient); });
}

void PatientVisitViewDialog::printButtonClicked()
{
    operation([this] { reportPreview->print(this, buildReport(), reportPayload(), *webServiceClient); });
}

void PatientVisitViewDialog::closeButtonClicked()
{
    close();
}

void PatientVisitViewDialog::closeEvent(QCloseEvent* event)
{
    // The pointer is still null when initialize() failed or has not run.
    if (reportPreview)
        reportPreview->removeFiles();
    PatientVisitViewUI::closeEvent(event);
}
