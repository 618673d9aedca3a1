/*
 * Moves report pages and files between the main computer's answers, the temporary folders, the
 * view and the place the user chooses for saving. Unpacking and writing report failure by
 * ReportException, while a preview folder that stays behind is only logged.
 */
#include "userinterface/component/ReportWindow.h"

#include "operation/ReportUtilities.h"
#include "report/ReportException.h"
#include "userinterface/component/UserInteraction.h"
#include "utility/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBrowser>
#include <QUrl>

void ReportWindow::showPage(QTextBrowser* view, const ReportFile& page)
{
    view->clear();
    // Set before the source, because loading the page looks up its relative picture names in these
    // paths.
    view->setSearchPaths({page.folderPath()});
    view->setSource(QUrl::fromLocalFile(page.filePath()));
}

ReportFile ReportWindow::receivedPage(const QByteArray& zippedPage)
{
    std::optional<ReportFile> received = ReportUtilities::decompressHtmlReport(zippedPage);
    if (!received)
        throw ReportException(QStringLiteral("The zipped report holds no page"));
    return *received;
}

std::optional<QString> ReportWindow::choosePdfFile(QWidget* parent, QString& folder)
{
    FileDialogRequest request;
    request.parent = parent;
    request.directory = folder;
    request.nameFilter = QStringLiteral("PDF File (*.pdf)");
    const std::optional<QString> chosen = UserInteraction::current().chooseFileToSave(request);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    QString path = *chosen;
    // "report.PDF" stays as it is, while "report" becomes "report.pdf" and "report.txt" becomes
    // "report.txt.pdf".
    if (!path.toLower().endsWith(QStringLiteral(".pdf")))
        path += QStringLiteral(".pdf");
    // Not reached after a cancelled dialog, so the caller's folder then keeps its value.
    folder = QFileInfo(path).absolutePath();
    return path;
}

void ReportWindow::writeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        throw ReportException(QStringLiteral("File '%1' exists but is a directory").arg(path));
    if (!QDir().mkpath(target.absolutePath()))
        throw ReportException(QStringLiteral("Directory '%1' could not be created").arg(target.absolutePath()));
    QSaveFile file(path);
    // A short write counts as a failure. Unless commit() succeeds, QSaveFile drops its temporary
    // file and a file already at the path keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportException(QStringLiteral("File '%1' cannot be written to").arg(path));
}

void ReportWindow::removePreview(std::optional<ReportFile>& preview)
{
    if (!preview)
        return;
    if (!preview->removeFolder()) {
        static const Logging::Logger log = Logging::logger("ReportWindow");
        log->error("The folder of a report preview could not be removed: {}", preview->folderPath().toStdString());
    }
    // Forgotten even when the removal failed, so the same folder is not tried again.
    preview.reset();
}
