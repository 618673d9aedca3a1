#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QTextDocument;
struct FilledReport;

// The paged form of a filled report, shared by the PDF file and the
// printer: A4 portrait (595 x 842 points) with 20-point margins on every
// side, the page laid out for the device it goes to, in a font list that
// covers Latin and Arabic (patients' names are often Arabic while the labels
// are English).
//
// Needs the GUI application (fonts); the thread that owns the device.
namespace ReportDocument {

constexpr double marginPoints = 20.0;

// DejaVu Sans, then Noto Sans Arabic for what the first lacks, 10 points.
QFont reportFont();

// A4 portrait with the report's margins.
void setUpPage(QPagedPaintDevice& device);

// The report's page laid out for the device, whose page must already be
// set up; one page of the document is one page of the device.
std::unique_ptr<QTextDocument> layOut(const FilledReport& report, QPagedPaintDevice& device);

// Writes the report as a PDF file at path, replacing a file there only once
// the new one is complete. A report without pages gives one empty page.
// Throws ReportException when the file cannot be written.
void writePdf(const FilledReport& report, const QString& path);

} // namespace ReportDocument
