/*
 * Shows the patients report and builds it again whenever the city or the medical problem changes.
 * Preview, PDF and print each read the two filters afresh through buildReport and hand
 * ReportPreview both the report and the envelope made from it. The set-up must fill the filters,
 * then create the preview object and only then show the first report. Closing the window removes
 * the files of the preview.
 */
#include "userinterface/patients/ViewPatientsDialog.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "enumeration/PresetType.h"
#include "report/PatientsReport.h"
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
    // Hidden until a preview has succeeded; viewPatientsReport shows both buttons.
    saveButton->hide();
    printButton->hide();
    // Each combo box is filled before its signal is connected. Otherwise filling it could ask for
    // a report while reportPreview is still null.
    populateComboBox(cityComboBox, *PickListCaches::presets(PresetType::CITY), true);
    connect(cityComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ViewPatientsDialog::cityComboBoxCurrentIndexChanged);
    populateComboBox(medicalProblemComboBox, *PickListCaches::presets(PresetType::MEDICAL_PROBLEM), true);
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
    reportPreview = std::make_unique<ReportPreview>(
        patientsWebView, ReportRequests{&WebServiceClient::patientsReport, &WebServiceClient::patientsReportAsPdf,
                                        &WebServiceClient::patientsReportAsPrintFile});
    // Comes last because it uses reportPreview and both filters.
    viewPatientsReport();
}

PatientsReport ViewPatientsDialog::buildReport() const
{
    PatientsReport report;
    // Without a chosen city the field keeps its initial value, and the same holds for the medical
    // problem below. The two filters are independent, so either can be set alone.
    if (const std::shared_ptr<Preset> city = selectedItem<Preset>(cityComboBox))
        report.city_preset_id.value = city->presetId;
    if (const std::shared_ptr<Preset> medicalProblem = selectedItem<Preset>(medicalProblemComboBox))
        report.medical_problem_preset_id.value = medicalProblem->presetId;
    return report;
}

Payload ViewPatientsDialog::envelope(const PatientsReport& report) const
{
    Payload envelope = payload();
    // The envelope gets its own copy of the report, so it does not depend on the caller's local
    // object.
    envelope.patientsReport = std::make_shared<PatientsReport>(report);
    return envelope;
}

void ViewPatientsDialog::viewPatientsReport()
{
    operation([this] {
        const PatientsReport report = buildReport();
        reportPreview->show(report, envelope(report), *webServiceClient);
        // Reached only when show did not throw. A later failure does not hide the buttons again.
        saveButton->show();
        printButton->show();
    });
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
    operation([this] {
        // Built from the filters as they stand at the click, not kept from the last preview.
        const PatientsReport report = buildReport();
        reportPreview->savePdf(this, report, envelope(report), *webServiceClient);
    });
}

void ViewPatientsDialog::printButtonClicked()
{
    operation([this] {
        const PatientsReport report = buildReport();
        reportPreview->print(this, report, envelope(report), *webServiceClient);
    });
}

void ViewPatientsDialog::closeButtonClicked()
{
    // Goes through closeEvent, so this button and the window frame's own both remove the files.
    close();
}

void ViewPatientsDialog::closeEvent(QCloseEvent* event)
{
    // Needs the object made in initialize, so the window must be initialized before it can be
    // closed.
    reportPreview->removeFiles();
    ViewPatientsUI::closeEvent(event);
}
