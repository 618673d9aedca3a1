/*
 * Prints reports from four kinds of input, each overload bringing its input one step closer to a
 * FilledReport: a descriptor or template is filled, a file is read into bytes, and bytes are
 * parsed. The overload for FilledReport then does the printing for them all.
 */
#include "userinterface/framework/ReportPrinting.h"

#include "database/DatabaseConnection.h"
#include "operation/ReportUtilities.h"
#include "report/FilledReport.h"
#include "report/ReportDocument.h"
#include "report/ReportException.h"
#include "userinterface/framework/UserInteraction.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTextDocument>

namespace ReportUtilities {

void printReport(const AbstractReport& report, QWidget* parent)
{
    Utilities::printReport(fillReport(report), parent);
}

} // namespace ReportUtilities

namespace Utilities {

void printReport(const QString& templateResource, std::unique_ptr<DatabaseConnection> connection,
                 const QVariantMap& map, QWidget* parent)
{
    // The connection is dereferenced here, so it must not be null.
    const FilledReport report = ReportUtilities::fillTemplate(templateResource, *connection, map);
    // The filled report no longer needs the connection, which would otherwise stay open as long as
    // the user leaves the modal dialog waiting.
    connection.reset();
    printReport(report, parent);
}

void printReport(const QFileInfo& printFile, QWidget* parent)
{
    QFile file(printFile.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        throw ReportException(QStringLiteral("The print file %1 cannot be read: %2")
                                  .arg(printFile.absoluteFilePath(), file.errorString()));
    printReport(file.readAll(), parent);
}

void printReport(const QByteArray& printFileBytes, QWidget* parent)
{
    printReport(FilledReport::fromPrintFile(printFileBytes), parent);
}

void printReport(const FilledReport& report, QWidget* parent)
{
    if (!report.hasPages)
        throw ReportException(QStringLiteral("The report %1 has no pages to print").arg(report.name));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.name);
    // Set before the dialog, so that the dialog starts from this page and the user's own choices
    // come last.
    ReportDocument::setUpPage(printer);
    if (!UserInteraction::current().runPrintDialog(printer, parent))
        return;
    // Laid out after the dialog, for the paper and printer the user chose.
    const std::unique_ptr<QTextDocument> document = ReportDocument::layOut(report, printer);
    document->print(&printer);
}

} // namespace Utilities
