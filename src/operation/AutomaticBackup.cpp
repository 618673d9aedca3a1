/*
 * Writes a dated backup of the database when the last one is old enough, then deletes the oldest
 * surplus files. run() tests the settings copied at construction with isDue() and hands over to
 * backUpAndPrune(), which writes the file, records the time in the stored settings and only then
 * prunes. Database, clock and program folder are reached through m_services. File names are all
 * the pruning knows of a backup's age, so backupFileName() and backupDate() must stay exact
 * opposites.
 */
#include "operation/AutomaticBackup.h"

#include "bean/ApplicationState.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/model/Settings.h"
#include "exception/IOException.h"
#include "utility/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

constexpr qint64 millisecondsPerDay = 86400000;

// The settings read afresh record the time; their number of backups to
// keep is the one that counts, not the task's copy.
std::optional<int> recordLastBackupDate(SpringConfiguration& container, const QDateTime& backupTime)
{
    const std::shared_ptr<SettingsDAO> settingsDAO = DataAccessObject::instanceOf<SettingsDAO>(container);
    const SettingsDAO::RecordList found = settingsDAO->find(nullptr);
    if (found.isEmpty() || !found.first())
        throw std::runtime_error("No settings are stored");
    Settings& settings = *found.first();
    settings.lastBackupDate = backupTime;
    settingsDAO->change(settings);
    return settings.maximumNumberOfBackups;
}

} // namespace

AutomaticBackup::Services AutomaticBackup::services(std::shared_ptr<SpringConfiguration> container)
{
    Services services;
    services.backup = [container](const QString& path) {
        DataAccessObject::instanceOf<DatabaseDAO>(*container)->backup(path);
    };
    services.recordBackup = [container](const QDateTime& backupTime) {
        return recordLastBackupDate(*container, backupTime);
    };
    services.now = [] { return QDateTime::currentDateTime(); };
    services.programLocation = [] { return ApplicationState::programLocation(); };
    return services;
}

AutomaticBackup::AutomaticBackup(const Settings& settings, Services services)
    : m_lastBackupDate(settings.lastBackupDate)
    , m_durationBetweenBackupsInDays(settings.durationBetweenBackupsInDays)
    , m_backupLocation(settings.backupLocation)
    , m_services(std::move(services))
{
}

// An exception leaving a noexcept function would end the program, so both halves catch everything:
// the check silently, the backup with a log entry.
void AutomaticBackup::run() noexcept
{
    try {
        if (!isDue(m_lastBackupDate, m_durationBetweenBackupsInDays, m_services.now()))
            return;
    } catch (...) {
        // Settings the rule cannot read hold the backup off, as an early
        // return would; they are not worth a report.
        return;
    }
    const QString message = QStringLiteral("An error occurred during automatic backing up");
    try {
        backUpAndPrune();
    } catch (const std::exception& failure) {
        Logging::error(*logger(), message, failure);
    } catch (...) {
        Logging::error(*logger(), message, std::current_exception());
    }
}

void AutomaticBackup::backUpAndPrune()
{
    DatabaseAdministrationLock lock;
    const QString folder = backupFolder(m_backupLocation, m_services.programLocation());
    // A folder that cannot be made shows in the backup's own failure.
    QDir().mkpath(folder);
    // Fixed once, so that writing, listing and deleting use the same folder even if the current
    // directory changes in between.
    const QString absoluteFolder = QFileInfo(folder).absoluteFilePath();
    const QString written = backupFileName(m_services.now().date());
    m_services.backup(absoluteFolder + QLatin1Char('/') + written);

    // Recorded only after the backup has returned, so a failed one leaves the old date in the
    // settings. The clock is read anew: a backup begun on 1 March at 23:59 keeps that day in its
    // name but may be recorded as 2 March.
    const std::optional<int> maximumNumberOfBackups = m_services.recordBackup(m_services.now());

    const QDir directory(absoluteFolder);
    const QFileInfo folderInformation(absoluteFolder);
    // entryList() gives an empty list for a folder it cannot read, which would pass for a folder
    // without backups.
    if (!folderInformation.isDir() || !folderInformation.isReadable())
        throw IOException(QStringLiteral("The backup folder %1 cannot be listed").arg(absoluteFolder));
    const QStringList fileNames = directory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QString extension = QLatin1Char('.') + backupExtension;
    for (const QString& fileName : fileNames) {
        if (fileName.endsWith(extension) && !backupDate(fileName))
            Logging::error(*logger(), QStringLiteral("Invalid backup file %1").arg(directory.filePath(fileName)));
    }
    // By now the backup exists and is recorded, so an unset maximum costs only the deletion.
    if (!maximumNumberOfBackups)
        throw std::runtime_error("The settings give no maximum number of backups");
    for (const QString& fileName : backupFilesToRemove(fileNames, *maximumNumberOfBackups, written)) {
        // One that cannot be deleted is passed over.
        QFile::remove(directory.filePath(fileName));
    }
}

bool AutomaticBackup::isDue(const std::optional<QDateTime>& lastBackupDate,
                            const std::optional<int>& durationBetweenBackupsInDays, const QDateTime& now)
{
    // Comes before the check of the duration, so a first backup is due even when no duration is
    // set.
    if (!lastBackupDate)
        return true;
    if (!durationBetweenBackupsInDays)
        return false;
    const qint64 elapsed = now.toMSecsSinceEpoch() - lastBackupDate->toMSecsSinceEpoch();
    if (elapsed < 0)
        return true;
    // Counts spans of 24 hours, not calendar days. With a duration of 1 and a last backup on 1
    // March at 10:00, 2 March at 09:59 gives 86340000 / 86400000 = 0, not due; at 10:00 it gives
    // 1, due.
    return elapsed / millisecondsPerDay >= *durationBetweenBackupsInDays;
}

QString AutomaticBackup::backupFolder(const std::optional<QString>& backupLocation, const QString& programLocation)
{
    if (!backupLocation)
        throw std::runtime_error("The settings give no backup location");
    static const QRegularExpression driveLetter(QStringLiteral("\\A[A-Za-z]:.*\\z"));
    if (backupLocation->startsWith(QLatin1Char('/')) || driveLetter.match(*backupLocation).hasMatch())
        return *backupLocation;
    // Joined without a separator, so programLocation must end in one: "/opt/program/" and
    // "backups" give "/opt/program/backups". An empty location gives the program's folder itself.
    return programLocation + *backupLocation;
}

QString AutomaticBackup::backupFileName(const QDate& date)
{
    return QStringLiteral("%1.%2").arg(date.toString(backupDateFormat), backupExtension);
}

std::optional<QDate> AutomaticBackup::backupDate(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})\\.%1\\z").arg(QRegularExpression::escape(backupExtension)));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QStringList AutomaticBackup::backupFilesToRemove(const QStringList& fileNames, int maximumNumberOfBackups,
                                                 const QString& justWritten)
{
    // Settings restored from a backup or copied by hand may hold any number;
    // a limit below one would delete the backup just written with the rest.
    if (maximumNumberOfBackups < 1) {
        logger()->warn("The maximum number of backups is {}; no backup is deleted", maximumNumberOfBackups);
        return {};
    }
    // The map sorts by date, so the loop below meets the oldest backup first; names without a
    // valid date never enter it.
    std::map<QDate, QString> backups;
    for (const QString& fileName : fileNames) {
        if (const std::optional<QDate> date = backupDate(fileName))
            backups[*date] = fileName;
    }
    QStringList removed;
    // Signed, so fewer backups than the maximum give a negative excess and an empty result. With a
    // maximum of 2 and files of 1, 2, 3 and 4 March the excess is 2: if the 4th was just written,
    // the 1st and 2nd go; if the 1st was, the 2nd and 3rd go instead.
    const qint64 excess = static_cast<qint64>(backups.size()) - maximumNumberOfBackups;
    for (auto backup = backups.cbegin(); backup != backups.cend() && removed.size() < excess; ++backup) {
        if (backup->second != justWritten)
            removed.append(backup->second);
    }
    return removed;
}
