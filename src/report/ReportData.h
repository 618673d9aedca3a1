#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class DatabaseConnection;

// The filling of the report templates: for each template the statement
// that its page is made of, run over the given connection with every value
// bound, and the values worked out from the rows (ages, units, dates,
// body-mass index) exactly as the page shows them.
//
// The result is the template's data: a map whose keys are the names the
// template uses. Every report has "hasRows" (false when its main statement
// found nothing: the page, or the subreport's whole section, is then left
// out) and "text" (the labels, key to text). A value that is missing is left
// out of the map rather than stored empty, so a template shows the bare
// label. The main reports hold their subreports' data under the subreport's
// name ("Complaints" ...).
//
// The parameters are the map of ReportUtilities::prepareReportMap: ids as
// qint64 under their parameter names, "REPORT_LOCALE" (English when absent).
//
// Runs on the connection's thread; no state of its own.
namespace ReportData {

// The eleven templates, main reports first.
QStringList reportNames();
bool isSubreport(const QString& reportName);
// The subreports a main report pulls in, in the order of its page.
QStringList subreportNames(const QString& reportName);

// Fills one template. Throws ReportException for a name that is no
// template, DatabaseException when a statement fails, ValidationException
// for a patients criterion that is not understood (PatientsCriterion).
// now: the moment the ages are counted to.
QVariantMap fill(const QString& reportName, DatabaseConnection& connection, const QVariantMap& parameters,
                 const QDateTime& now = QDateTime::currentDateTime());

// Whole years from the day of birth to now, counted on the local calendar:
// a year is complete on the birthday itself. None without a birth date, and
// for a birth date later than now.
std::optional<int> ageInYears(const std::optional<QDateTime>& birthDate, const QDateTime& now);

// The report's formats, in the report locale: "d/M/yyyy" and "d/M/yyyy h:mm AM".
QString formatDate(const QDateTime& date, const QLocale& locale);
QString formatDateTime(const QDateTime& date, const QLocale& locale);

} // namespace ReportData
