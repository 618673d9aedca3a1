#include "userinterface/ViewPatientsDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "enumeration/ReportType.h"
#include "report/PatientsReport.h"
#include "report/ReportException.h"
#include "userinterface/component/ReportPrinting.h"
#include "userinterface/component/ReportWindow.h"
#include "operation/ReportUtilities.h"
#include "webservice/client/WebServiceClient.h"

#include <QCloseEvent>

void ViewPatientsDialog::retranslateUi()
{
    setWindowTitle(Text::patientsReport.value_or(QString()));
    medicalProblemLabel->setText(Text::medicalProblem.value_or(QString()));
    cityLabel->setText(Text::city.value_or(QString()));
    spaceLabel->setText(QString());
    spaceLabel2->setText(QString());
    printButton->setText(Text::print.value_or(QString()));
    saveButton->setText(Text::save.value_or(QString()));
    closeButton->setText(Text::close.value_or(QString()));
}

void ViewPatientsDialog::initialize()
{
    saveButton->hide();
    printButton->hide();
    populateComboBox(cityComboBox, *ApplicationState::cities(), true);
    connect(cityComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ViewPatientsDialog::cityComboBoxCurrentIndexChanged);
    populateComboBox(medicalProblemComboBox, *ApplicationState::medicalProblems(), true);
    connect(medicalProblemComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ViewPatientsDialog::medicalProblemComboBoxCurrentIndexChanged);
    connect(printButton, &QPushButton::clicked, this, &ViewPatientsDialog::printButtonClicked);
    connect(saveButton, &QPushButton::clicked, this, &ViewPatientsDialog::saveButtonClicked);
    connect(closeButton, &QPushButton::clicked, this, &ViewPatientsDialog::closeButtonClicked);
    saveButton->setIcon(value(Icon::SAVE));
    closeButton->setIcon(value(Icon::CLOSE));
    printButton->setIcon(value(Icon::PRINT));
    // The report is in English whatever the language of the windows.
    patientsWebView->setLayoutDirection(Qt::LeftToRight);
    viewPatientsReport();
}

PatientsReport ViewPatientsDialog::buildReport() const
{
    PatientsReport report;
    if (const std::shared_ptr<Preset> city = selectedItem<Preset>(cityComboBox))
        report.city_preset_id.value = city->presetId;
    if (const std::shared_ptr<Preset> medicalProblem = selectedItem<Preset>(medicalProblemComboBox))
        report.medical_problem_preset_id.value = medicalProblem->presetId;
    return report;
}

void ViewPatientsDialog::viewPatientsReport()
{
    operation([this] { preview(); });
}

void ViewPatientsDialog::preview()
{
    cleanUp();
    const PatientsReport report = buildReport();
    ReportFile page;
    if (standaloneMode()) {
        page = ReportUtilities::generateReport(report, ReportType::HTML);
    } else {
        Payload envelope = payload();
        envelope.patientsReport = std::make_shared<PatientsReport>(report);
        page = ReportWindow::receivedPage(webServiceClient->patientsReport(envelope));
    }
    reportFile = page;
    ReportWindow::showPage(patientsWebView, page);
    saveButton->show();
    printButton->show();
}

void ViewPatientsDialog::cleanUp()
{
    ReportWindow::removePreview(reportFile);
}

void ViewPatientsDialog::cityComboBoxCurrentIndexChanged()
{
    viewPatientsReport();
}

void ViewPatientsDialog::medicalProblemComboBoxCurrentIndexChanged()
{
    viewPatientsReport();
}

void ViewPatientsDialog::saveButtonClicked()
{
    const std::optional<QString> chosen = ReportWindow::choosePdfFile(this, saveFolder);
    if (!chosen)
        return;
    operation([this, chosen] {
        const QString& path = *chosen;
        const PatientsReport report = buildReport();
        if (standaloneMode()) {
            ReportUtilities::generateReport(report, ReportType::PDF, path);
        } else {
            Payload envelope = payload();
            envelope.patientsReport = std::make_shared<PatientsReport>(report);
            ReportWindow::writeFile(path, webServiceClient->patientsReportAsPdf(envelope));
        }
        showSuccessMessage(TextKey::reportSaved);
    });
}

void ViewPatientsDialog::printButtonClicked()
{
    operation([this] {
        const PatientsReport report = buildReport();
        if (standaloneMode()) {
            ReportUtilities::printReport(report, this);
        } else {
            Payload envelope = payload();
            envelope.patientsReport = std::make_shared<PatientsReport>(report);
            Utilities::printReport(webServiceClient->patientsReportAsPrintFile(envelope), this);
        }
    });
}

void ViewPatientsDialog::closeButtonClicked()
{
    close();
}

void ViewPatientsDialog::closeEvent(QCloseEvent* event)
{
    cleanUp();
    ViewPatientsUI::closeEvent(event);
}
