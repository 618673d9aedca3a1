#pragma once

#include "enumeration/ReportType.h"
#include "report/FilledReport.h"
#include "report/ReportArchive.h"
#include "report/ReportFile.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class AbstractReport;
class DatabaseConnection;

// Report filling and export: a report descriptor becomes an HTML page, a
// PDF file, a print file or a zipped page for a client. The namespace is
// reopened by the window layer (userinterface/framework/ReportPrinting.h)
// for printing, which needs QtPrintSupport.
//
// Filling runs the template's statements with bound values over a database
// connection of its own, opened for the one report on the application's
// database file (ApplicationState::connectionURL()) with the database key,
// limited to reading, and closed when the report is done, whatever happens.
// Overloads that take a connection use the caller's instead (such as
// SpringConfiguration::connection()) and leave it open.
//
// Files the program places itself go into owner-only temporary folders that
// the returned ReportFile removes when the caller lets go of it.
//
// Failures: ReportException (no template of that name, unwritable output,
// refused archive, report language unknown), DatabaseException (connection
// or statement), ValidationException (a patients criterion that is not
// understood). No output file is returned then.
//
// No state; runs on the caller's thread. PDF output needs the GUI
// application (fonts).
namespace ReportUtilities {

// The template parameters of the descriptor: each parameter that has a value
// under its name (texts without any "'"), "SUBREPORT_DIRECTORY" (always the
// program's own folder, ApplicationState::subreportDirectory(), whatever the
// descriptor holds) and "REPORT_LOCALE" (a QLocale of the report language's
// code, English for Arabic too: reports are always in English). The report
// language is that of the settings on the main computer and the
// descriptor's own elsewhere; one that names no Language is a failure.
QVariantMap prepareReportMap(const AbstractReport& report);

// The report connection described above. Throws DatabaseException, or
// ReportException when no database address is known.
std::unique_ptr<DatabaseConnection> openReportConnection();

// The descriptor's report, filled: over a report connection of its own, or
// over the given one.
FilledReport fillReport(const AbstractReport& report);
FilledReport fillReport(const AbstractReport& report, DatabaseConnection& connection);

// Fills the report and writes it as type: HTML and PDF at location (its
// folder made when missing, a file there replaced), returning that file,
// which the caller owns; PRINT_FILE to a new print file "print<name>.jrprint"
// in an owned temporary folder (location is not used).
ReportFile generateReport(const AbstractReport& report, ReportType type, const QString& location);
// The same at a new place: an owned temporary folder named after the report
// ("Patients" and random letters) holding "<name>.<type value>".
ReportFile generateReport(const AbstractReport& report, ReportType type);

ReportFile generateHtmlReport(const AbstractReport& report);
ReportFile generatePdfReport(const AbstractReport& report);
ReportFile generatePdfReport(const AbstractReport& report, const QString& location);
ReportFile generateReportPrintFile(const AbstractReport& report);
// compressReport(generateReport(report, HTML)): what the main computer
// sends a client.
ReportFile generateAndCompressHtmlReport(const AbstractReport& report);

// Packs the folder of the page into "<folder name>.zip" in an owned
// temporary folder and removes the page's folder, also when packing failed.
// A page whose folder the caller owns (a place the user chose) is packed
// but its folder is left alone.
ReportFile compressReport(ReportFile htmlFile);

// Unpacks a zipped page received from the main computer into an owned
// temporary folder (ReportArchive's checks and caps) and returns the first
// file directly in it, by name, whose name ends with ".html"; none when
// there is no such file (the folder is then removed at once).
std::optional<ReportFile> decompressHtmlReport(const QByteArray& archive,
                                               qint64 maximumUnpackedSize = ReportArchive::defaultMaximumUnpackedSize);

// Fills the template (FilledReport::templateResource()) with the map over
// the connection, which stays open.
FilledReport fillTemplate(const QString& templateResource, DatabaseConnection& connection, const QVariantMap& map);

// The name of the report a template resource holds (":/reports/Patients.html"
// holds "Patients").
QString reportName(const QString& templateResource);

} // namespace ReportUtilities

// The same work for a template, a connection and a parameter map that the
// caller supplies. The template is one of the program's own
// (FilledReport::templateResource()). Those that take the connection by
// value close it when done, whatever happens; prepareReport leaves it open.
namespace Utilities {

void exportReportToHtmlFile(const QString& templateResource, const QString& location,
                            std::unique_ptr<DatabaseConnection> connection, const QVariantMap& map);
void exportReportToPdf(const QString& templateResource, const QString& location,
                       std::unique_ptr<DatabaseConnection> connection, const QVariantMap& map);
// Makes the folder of location when missing and fills the template.
FilledReport prepareReport(const QString& templateResource, const QString& location, DatabaseConnection& connection,
                           const QVariantMap& map);
ReportFile generateReportPrintFile(const QString& templateResource, std::unique_ptr<DatabaseConnection> connection,
                                   const QVariantMap& map);

} // namespace Utilities
