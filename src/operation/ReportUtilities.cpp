/*
 * Turns a report descriptor or a template into a filled report and writes it as HTML, PDF or a
 * print file. A descriptor first becomes a parameter map, which is filled over a connection; the
 * Utilities functions start with a map of the caller's and join at the filling step. Output goes
 * either to a given location or into a temporary folder whose ownership moves into the returned
 * ReportFile. Zipping and unzipping a page build on the same temporary folders. Failures travel as
 * exceptions, and the connections and folders held by smart pointers are released on the way out.
 */
#include "operation/ReportUtilities.h"

#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/model/Settings.h"
#include "enumeration/Language.h"
#include "report/AbstractReport.h"
#include "report/ReportData.h"
#include "report/ReportDocument.h"
#include "report/ReportException.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// The folder of location, made with its ancestors when missing.
void makeFolderOf(const QString& location)
{
    const QString folder = QFileInfo(location).absolutePath();
    // mkpath also succeeds when the folder already exists, so a false result is a real failure.
    if (!QDir().mkpath(folder))
        throw ReportException(QStringLiteral("The folder %1 cannot be made").arg(folder));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a failed or short write
    // leaves an earlier file at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportException(QStringLiteral("The report file %1 cannot be written: %2").arg(path, file.errorString()));
}

FilledReport fill(const QString& name, DatabaseConnection& connection, const QVariantMap& map)
{
    return FilledReport::render(name, ReportData::fill(name, connection, map));
}

ReportFile writePrintFile(const FilledReport& report)
{
    std::shared_ptr<QTemporaryDir> folder = ReportFile::makeTemporaryFolder(report.name);
    const QString path = folder->filePath(QStringLiteral("print") + report.name + QStringLiteral(".jrprint"));
    writeFile(path, report.toPrintFile());
    // The folder moves into the result, which keeps the print file on disk after this function
    // returns.
    return ReportFile(std::move(folder), path);
}

void write(const FilledReport& report, ReportType type, const QString& location)
{
    makeFolderOf(location);
    if (type == ReportType::PDF)
        ReportDocument::writePdf(report, location);
    else
        writeFile(location, report.html.toUtf8());
}

} // namespace

namespace ReportUtilities {

QVariantMap prepareReportMap(const AbstractReport& report)
{
    QVariantMap map;
    for (const ReportParameter* parameter : report.parameters()) {
        QVariant value = parameter->variantValue();
        // A parameter without a value gets no entry in the map at all, rather than an entry
        // holding an invalid variant.
        if (!value.isValid())
            continue;
        // Quotes are dropped, not escaped: "O'Brien" goes into the map as "OBrien". Values of
        // other types pass unchanged.
        if (value.typeId() == QMetaType::QString)
            value = value.toString().remove(QLatin1Char('\''));
        map.insert(parameter->name(), value);
    }
    // Inserted after the loop because insert replaces an existing key: a descriptor parameter of
    // this name cannot override the program's folder. The same holds for REPORT_LOCALE below.
    map.insert(QStringLiteral("SUBREPORT_DIRECTORY"), ApplicationState::subreportDirectory());

    std::optional<QString> languageValue;
    if (ApplicationState::standaloneMode()) {
        // Without a settings record the value stays empty; the descriptor's own language is not
        // used as a substitute in this mode.
        if (const std::shared_ptr<Settings> settings = ApplicationState::settings())
            languageValue = settings->language;
    } else {
        languageValue = report.language;
    }
    std::optional<Language> language = Enums::fromValue<Language>(languageValue);
    if (!language)
        throw ReportException(QStringLiteral("The report language %1 is no language of the program")
                                  .arg(languageValue.value_or(QStringLiteral("(none)"))));
    // Labels, unit words and formats are English in every report.
    if (*language == Language::ARABIC)
        language = Language::ENGLISH;
    map.insert(QStringLiteral("REPORT_LOCALE"), QLocale(languageCode(*language)));
    return map;
}

std::unique_ptr<DatabaseConnection> openReportConnection()
{
    const std::optional<QString> address = ApplicationState::connectionURL();
    if (!address || address->isEmpty())
        throw ReportException(QStringLiteral("The database of the reports is not known"));
    auto connection = std::make_unique<DatabaseConnection>(*address, DatabaseCredentials::databaseKey());
    // The report connection only reads, as the report user of the original
    // design could.
    connection->execute(QStringLiteral("PRAGMA query_only = 1"));
    return connection;
}

FilledReport fillReport(const AbstractReport& report)
{
    // The map comes first, so an unknown report language fails before a connection is opened.
    const QVariantMap map = prepareReportMap(report);
    const std::unique_ptr<DatabaseConnection> connection = openReportConnection();
    return fill(report.name(), *connection, map);
}

FilledReport fillReport(const AbstractReport& report, DatabaseConnection& connection)
{
    return fill(report.name(), connection, prepareReportMap(report));
}

ReportFile generateReport(const AbstractReport& report, ReportType type, const QString& location)
{
    // Filling finishes before anything is written, so a failure in it leaves a file already at
    // location untouched.
    const FilledReport filled = fillReport(report);
    if (type == ReportType::PRINT_FILE)
        return writePrintFile(filled);
    write(filled, type, location);
    return ReportFile(QFileInfo(location).absoluteFilePath());
}

ReportFile generateReport(const AbstractReport& report, ReportType type)
{
    const FilledReport filled = fillReport(report);
    if (type == ReportType::PRINT_FILE)
        return writePrintFile(filled);
    std::shared_ptr<QTemporaryDir> folder = ReportFile::makeTemporaryFolder(report.name());
    // The file is named by report and type value: a report "Patients" with a type value of "pdf"
    // gives "Patients.pdf".
    const QString path = folder->filePath(report.name() + QLatin1Char('.') + value(type));
    write(filled, type, path);
    return ReportFile(std::move(folder), path);
}

ReportFile generateHtmlReport(const AbstractReport& report)
{
    return generateReport(report, ReportType::HTML);
}

ReportFile generatePdfReport(const AbstractReport& report)
{
    return generateReport(report, ReportType::PDF);
}

ReportFile generatePdfReport(const AbstractReport& report, const QString& location)
{
    return generateReport(report, ReportType::PDF, location);
}

ReportFile generateReportPrintFile(const AbstractReport& report)
{
    return generateReport(report, ReportType::PRINT_FILE);
}

ReportFile generateAndCompressHtmlReport(const AbstractReport& report)
{
    return compressReport(generateReport(report, ReportType::HTML));
}

ReportFile compressReport(ReportFile htmlFile)
{
    // Read before the page's folder is removed, since the name is needed for both the new folder
    // and the archive in it.
    const QString folderName = htmlFile.folderName();
    std::shared_ptr<QTemporaryDir> archiveFolder;
    QString archivePath;
    try {
        archiveFolder = ReportFile::makeTemporaryFolder(folderName);
        archivePath = archiveFolder->filePath(folderName + QStringLiteral(".zip"));
        ReportArchive::pack(htmlFile.folderPath(), archivePath);
    } catch (...) {
        // The page's folder goes even when the archive could not be made; the original exception
        // is then passed on unchanged.
        htmlFile.removeFolder();
        throw;
    }
    // Runs after packing, which reads from this folder. If the removal fails, the finished archive
    // is given up too, because its folder is still owned by the local pointer when the exception
    // leaves.
    if (!htmlFile.removeFolder())
        throw ReportException(QStringLiteral("The report folder %1 cannot be removed").arg(htmlFile.folderPath()));
    return ReportFile(std::move(archiveFolder), archivePath);
}

std::optional<ReportFile> decompressHtmlReport(const QByteArray& archive, qint64 maximumUnpackedSize)
{
    std::shared_ptr<QTemporaryDir> folder = ReportFile::makeTemporaryFolder(QStringLiteral("report"));
    ReportArchive::unpack(archive, folder->path(), maximumUnpackedSize);
    // Sorted by name and not recursive: of "a.css", "b.html" and "c.html" the second is returned,
    // while a page inside a subfolder is not found. The suffix test is case-sensitive, so "b.HTML"
    // does not count.
    const QFileInfoList files = QDir(folder->path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.fileName().endsWith(QLatin1String(".html")))
            return ReportFile(folder, file.absoluteFilePath());
    }
    return std::nullopt;
}

FilledReport fillTemplate(const QString& templateResource, DatabaseConnection& connection, const QVariantMap& map)
{
    return fill(reportName(templateResource), connection, map);
}

QString reportName(const QString& templateResource)
{
    // completeBaseName cuts at the last dot only, so a name such as "Visits.Daily.html" keeps its
    // inner dot and gives "Visits.Daily".
    return QFileInfo(templateResource).completeBaseName();
}

} // namespace ReportUtilities

namespace Utilities {

void exportReportToHtmlFile(const QString& templateResource, const QString& location,
                            std::unique_ptr<DatabaseConnection> connection, const QVariantMap& map)
{
    const FilledReport report = ReportUtilities::fillTemplate(templateResource, *connection, map);
    // The filled report no longer needs the database, so the connection is closed before the
    // slower file output; if filling throws, the unique_ptr closes it instead.
    connection.reset();
    write(report, ReportType::HTML, location);
}

void exportReportToPdf(const QString& templateResource, const QString& location,
                       std::unique_ptr<DatabaseConnection> connection, const QVariantMap& map)
{
    const FilledReport report = ReportUtilities::fillTemplate(templateResource, *connection, map);
    connection.reset();
    write(report, ReportType::PDF, location);
}

FilledReport prepareReport(const QString& templateResource, const QString& location, DatabaseConnection& connection,
                           const QVariantMap& map)
{
    // Made before the filling, so a location that cannot be used fails before the template's
    // statements run. The report itself is not written here.
    makeFolderOf(location);
    return ReportUtilities::fillTemplate(templateResource, connection, map);
}

ReportFile generateReportPrintFile(const QString& templateResource, std::unique_ptr<DatabaseConnection> connection,
                                   const QVariantMap& map)
{
    const FilledReport report = ReportUtilities::fillTemplate(templateResource, *connection, map);
    connection.reset();
    return writePrintFile(report);
}

} // namespace Utilities
