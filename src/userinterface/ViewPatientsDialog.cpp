/*
 * Shows the patients report as a page, filtered by city and medical problem, and lets the user
 * save it as PDF or print it. Each change of a filter runs preview(), which deletes the folder of
 * the last page and loads a new one. Preview, save and print each build the report afresh from the
 * two boxes, then make it locally in standalone mode or ask the web service for it. reportFile
 * remembers the folder on disk that cleanUp() has to remove.
 */
#include "userinterface/ViewPatientsDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "enumeration/ReportType.h"
#include "report/PatientsReport.h"
#include "report/ReportException.h"
#include "userinterface/component/ReportPrinting.h"
#include "userinterface/component/UserInteraction.h"
#include "utility/Logging.h"
#include "operation/ReportUtilities.h"
#include "webservice/client/WebServiceClient.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString pdfNameFilter = QStringLiteral("PDF File (*.pdf)");

// Writes the bytes to the path, creating missing folders, and throws ReportException on any
// failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        throw ReportException(QStringLiteral("File '%1' exists but is a directory").arg(path));
    if (!QDir().mkpath(target.absolutePath()))
        throw ReportException(QStringLiteral("Directory '%1' could not be created").arg(target.absolutePath()));
    // QSaveFile writes to a temporary file and puts it in place only on commit(). If opening,
    // writing or committing fails, an existing file at the path keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportException(QStringLiteral("File '%1' cannot be written to").arg(path));
}

} // namespace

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
    // There is nothing to save or print yet; preview() shows both buttons once a page is loaded.
    saveButton->hide();
    printButton->hide();
    // Both boxes are filled before their signals are connected, so filling them starts no preview;
    // the one at the end of this method is the first.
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

// A box with nothing chosen leaves its filter unset in the report.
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
        std::optional<ReportFile> received = ReportUtilities::decompressHtmlReport(webServiceClient->patientsReport(envelope));
        // An exception here or in any earlier step leaves the buttons as they were and does not
        // touch the web view.
        if (!received)
            throw ReportException(QStringLiteral("The zipped report holds no page"));
        page = *received;
    }
    // Kept so that the next preview or the closing of the window can remove the folder.
    reportFile = page;
    patientsWebView->clear();
    // Lets the page find files that it names by relative path in its own folder; set before the
    // source, as loading the page already needs it.
    patientsWebView->setSearchPaths({page.folderPath()});
    patientsWebView->setSource(QUrl::fromLocalFile(page.filePath()));
    saveButton->show();
    printButton->show();
}

void ViewPatientsDialog::cleanUp()
{
    if (!reportFile)
        return;
    // A folder that cannot be removed is only logged, so it stops neither a new preview nor the
    // closing of the window.
    if (!reportFile->removeFolder())
        Logging::logger("ViewPatientsDialog")->error("The folder of a report preview could not be removed: {}",
                                 reportFile->folderPath().toStdString());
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
    FileDialogRequest request;
    request.parent = this;
    request.directory = saveFolder;
    request.nameFilter = pdfNameFilter;
    // Nothing chosen, or an empty name, ends the save without a message.
    const std::optional<QString> chosen = UserInteraction::current().chooseFileToSave(request);
    if (!chosen || chosen->isEmpty())
        return;
    operation([this, chosen] {
        QString path = *chosen;
        // Case is ignored in the test only: "list" becomes "list.pdf", "list.txt" becomes
        // "list.txt.pdf", and "List.PDF" stays as typed.
        if (!path.toLower().endsWith(QStringLiteral(".pdf")))
            path += QStringLiteral(".pdf");
        // The next file dialog opens in this folder, even if the save below fails.
        saveFolder = QFileInfo(path).absolutePath();
        const PatientsReport report = buildReport();
        if (standaloneMode()) {
            ReportUtilities::generateReport(report, ReportType::PDF, path);
        } else {
            Payload envelope = payload();
            envelope.patientsReport = std::make_shared<PatientsReport>(report);
            // The service returns the PDF as bytes, which are written here; in standalone mode
            // generateReport() is given the path instead.
            writeFile(path, webServiceClient->patientsReportAsPdf(envelope));
        }
        // Reached only when no step above has thrown.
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

// Removes the last preview's folder however the window is closed. The reset keeps a second close
// event from trying to remove it again.
void ViewPatientsDialog::closeEvent(QCloseEvent* event)
{
    cleanUp();
    reportFile.reset();
    ViewPatientsUI::closeEvent(event);
}
