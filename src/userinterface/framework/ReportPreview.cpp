/*
 * Produces a report as a page, a PDF or a print file and passes it to the text view, the disk or
 * the printer. Each operation branches on standaloneMode: either the report is produced from the
 * descriptor on this computer, or a member pointer from requests is called on the client with the
 * envelope and its bytes are used. The page field links show and removeFiles: it names the file
 * whose folder is still on disk.
 */
#include "userinterface/framework/ReportPreview.h"

#include "bean/ApplicationState.h"
#include "enumeration/ReportType.h"
#include "enumeration/TextKey.h"
#include "operation/ReportUtilities.h"
#include "report/ReportException.h"
#include "userinterface/framework/ReportPrinting.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "utility/Logging.h"
#include "webservice/Payload.h"
#include "webservice/client/WebServiceClient.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QString pdfNameFilter = QStringLiteral("PDF File (*.pdf)");

void writeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        throw ReportException(QStringLiteral("File '%1' exists but is a directory").arg(path));
    if (!QDir().mkpath(target.absolutePath()))
        throw ReportException(QStringLiteral("Directory '%1' could not be created").arg(target.absolutePath()));
    // QSaveFile collects the bytes in a temporary file that replaces the target only in commit(),
    // so a failed or short write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportException(QStringLiteral("File '%1' cannot be written to").arg(path));
}

// A failure is logged rather than thrown, so show still records its new page and removeFiles still
// resets the field.
void removeFolder(ReportFile& file)
{
    if (!file.removeFolder())
        Logging::logger("ReportPreview")->error("The folder of a report preview could not be removed: {}",
                                                file.folderPath().toStdString());
}

} // namespace

ReportPreview::ReportPreview(QTextBrowser* view, ReportRequests requests) : view(view), requests(requests)
{
}

void ReportPreview::show(const AbstractReport& report, const Payload& envelope, WebServiceClient& client)
{
    ReportFile shown;
    if (ApplicationState::standaloneMode()) {
        shown = ReportUtilities::generateReport(report, ReportType::HTML);
    } else {
        std::optional<ReportFile> received = ReportUtilities::decompressHtmlReport((client.*requests.page)(envelope));
        if (!received)
            throw ReportException(QStringLiteral("The zipped report holds no page"));
        shown = *received;
    }
    // The new file is complete by now: whatever throws above does so before the view or page has
    // changed.
    view->clear();
    // Relative names in the page, such as those of images, are looked up in this folder.
    view->setSearchPaths({shown.folderPath()});
    view->setSource(QUrl::fromLocalFile(shown.filePath()));
    // The old folder goes only after setSource has moved the view off it.
    if (page)
        removeFolder(*page);
    page = shown;
}

void ReportPreview::savePdf(QWidget* parent, const AbstractReport& report, const Payload& envelope,
                            WebServiceClient& client)
{
    FileDialogRequest request;
    request.parent = parent;
    request.directory = saveFolder;
    request.nameFilter = pdfNameFilter;
    request.defaultSuffix = QStringLiteral("pdf");
    const std::optional<QString> chosen = UserInteraction::current().chooseFileToSave(request);
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    // "list.PDF" stays as it is, while "list.v2" becomes "list.v2.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Remembered before writing, so the next dialog starts here even when this save fails.
    saveFolder = QFileInfo(path).absolutePath();
    if (ApplicationState::standaloneMode())
        ReportUtilities::generateReport(report, ReportType::PDF, path);
    else
        writeFile(path, (client.*requests.pdf)(envelope));
    Utilities::showSuccessMessage(TextKey::reportSaved);
}

void ReportPreview::print(QWidget* parent, const AbstractReport& report, const Payload& envelope,
                          WebServiceClient& client)
{
    if (ApplicationState::standaloneMode())
        ReportUtilities::printReport(report, parent);
    else
        Utilities::printReport((client.*requests.printFile)(envelope), parent);
}

void ReportPreview::removeFiles()
{
    if (!page)
        return;
    removeFolder(*page);
    page.reset();
}
