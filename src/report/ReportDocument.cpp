/*
 * Turns a filled report's HTML into A4 pages and writes them as a PDF. The device's page is set up
 * first, then layOut() reads that page and the device's resolution to size the document, and
 * writePdf() prints the result through a save file that takes the target's place only on commit.
 */
#include "report/ReportDocument.h"

#include "report/FilledReport.h"
#include "report/ReportException.h"

#include <QAbstractTextDocumentLayout>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace ReportDocument {

QFont reportFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Arabic")});
    font.setPointSizeF(10);
    return font;
}

void setUpPage(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(marginPoints, marginPoints, marginPoints, marginPoints),
                                     QPageLayout::Point));
}

std::unique_ptr<QTextDocument> layOut(const FilledReport& report, QPagedPaintDevice& device)
{
    auto document = std::make_unique<QTextDocument>();
    // Laid out in the device's own units, so that print() neither scales the
    // page nor adds margins of its own.
    document->documentLayout()->setPaintDevice(&device);
    document->setDefaultFont(reportFont());
    // Without this, Qt's default document margin would be added to the page margins.
    document->setDocumentMargin(0);
    document->setHtml(report.html);
    // At 300 dpi the printable 555 x 802 points become about 2312 x 3342 pixels.
    document->setPageSize(device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
    return document;
}

void writePdf(const FilledReport& report, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportException(QStringLiteral("The PDF file %1 cannot be written: %2").arg(path, file.errorString()));
    {
        // The block ends the writer before commit() closes the file beneath it.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Cliniveron"));
        writer.setTitle(report.name);
        setUpPage(writer);
        // Declared after the writer, so destroyed before the device its layout points to.
        const std::unique_ptr<QTextDocument> document = layOut(report, writer);
        document->print(&writer);
    }
    // Earlier write errors also surface here, and the old file then stays.
    if (!file.commit())
        throw ReportException(QStringLiteral("The PDF file %1 cannot be written: %2").arg(path, file.errorString()));
}

} // namespace ReportDocument
