#pragma once

#include <QByteArray>
#include <QVariantMap>

#include <memory>

class AbstractReport;
class DatabaseConnection;
class QFileInfo;
class QWidget;
struct FilledReport;

// Report printing, the window layer's part of ReportUtilities and Utilities
// (it needs QtPrintSupport). Every road shows the system's print dialog
// through the interaction seam (UserInteraction::current().runPrintDialog)
// with the report's A4 page and margins preset, then hands all pages to the
// printer the user chose. Cancelling the dialog prints nothing and returns
// normally; nothing tells the caller which of the two happened.
//
// A report without pages is not printed: ReportException, before the
// dialog opens. Bytes or a file that are not a report's print file:
// ReportException. Filling failures as in ReportUtilities.
//
// Window thread only: the dialog is modal and the call returns once the
// pages are with the printing system.
namespace ReportUtilities {

// Fills the descriptor's report over a report connection of its own
// (closed before the dialog opens) and prints it.
void printReport(const AbstractReport& report, QWidget* parent = nullptr);

} // namespace ReportUtilities

namespace Utilities {

// Fills the template with the map over the connection, closes the
// connection, and prints.
void printReport(const QString& templateResource, std::unique_ptr<DatabaseConnection> connection,
                 const QVariantMap& map, QWidget* parent = nullptr);
// Prints a print file (ReportUtilities::generateReportPrintFile), such as
// one a client received from the main computer: no database is needed.
void printReport(const QFileInfo& printFile, QWidget* parent = nullptr);
void printReport(const QByteArray& printFileBytes, QWidget* parent = nullptr);
// Prints a filled report.
void printReport(const FilledReport& report, QWidget* parent = nullptr);

} // namespace Utilities
