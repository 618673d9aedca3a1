#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// A filled report: its template's name and its page as one self-contained
// HTML document (labels, values and layout inline; no file beside it), ready
// for the screen, for a PDF file or for a printer.
//
// The page's head names the report and whether it has pages:
//   <meta name="cliniveron-report" content="Patients;pages">   ("...;empty" when not)
// That document is also the report's print file, which a client receives
// from the main computer and prints itself: nothing but the bytes is needed.
//
// A plain value; any thread.
struct FilledReport {
    QString name;
    QString html;
    // False when the main statement found no row: the report has no pages.
    bool hasPages = false;

    // Renders the template of that name (the resource ":/reports/<name>.html",
    // with its subreports' templates as partials) with the data of
    // ReportData::fill. Throws ReportException for a template that is missing
    // or does not parse.
    static FilledReport render(const QString& name, const QVariantMap& data);

    // The resource of a template: ":/reports/<name>.html".
    static QString templateResource(const QString& name);

    // The print file's bytes: the page in UTF-8.
    QByteArray toPrintFile() const;
    // Reads a print file back. Throws ReportException when the bytes are not
    // a page of this program's reports.
    static FilledReport fromPrintFile(const QByteArray& bytes);
};
