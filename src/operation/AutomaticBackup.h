#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class SpringConfiguration;
struct Settings;

// The automatic backup of the main computer: one task, made by the start-up
// with the settings it loaded when automatic backup is on, and run once on
// the start-up's own schedule thread (ApplicationUtilitiesStartup.h).
//
// run():
//  1. Skip rule: with a last backup date, the whole days since it (the
//     fraction dropped) must reach durationBetweenBackupsInDays; otherwise
//     (and when the duration is unset) the task ends silently. A last
//     backup date in the future, left by a clock that was wrong, does not
//     hold the backups off: the backup is due.
//  2. Under the DatabaseAdministrationLock (never while a restore runs):
//     the backup folder is made if missing; the backup "yyyy-MM-dd.cvbackup"
//     of the current date is written there (replacing one of the same day);
//     the settings, read afresh, record the current time as the last backup
//     date and give the number of backups to keep; then the oldest backups
//     beyond that number are deleted, never the one just written.
//  3. Only files named exactly by a valid date and the extension
//     ("2016-03-01.cvbackup") are backups: any other file, a user's
//     "2016-03-01 before the move.cvbackup" included, is never deleted;
//     those that end with the extension are logged as "Invalid backup file".
// A failure of step 2 is logged as "An error occurred during automatic
// backing up" (with the failure, so it also becomes a crash report); nothing
// leaves run(), nothing is retried.
//
// The task copies what it reads of the settings when it is made, so the
// window thread may change or replace the settings record meanwhile.
class AutomaticBackup {
public:
    static inline const QString backupExtension = QStringLiteral("cvbackup");
    static inline const QString backupDateFormat = QStringLiteral("yyyy-MM-dd");

    // What the task calls out to; replaced by tests.
    struct Services {
        // Writes the whole database into the file (DatabaseDAO::backup).
        std::function<void(const QString& path)> backup;
        // Reads the settings afresh, stores the time as their last backup
        // date and returns their maximum number of backups (none when unset).
        std::function<std::optional<int>(const QDateTime& backupTime)> recordBackup;
        std::function<QDateTime()> now;
        // The program's folder, ending in "/" (ApplicationState::programLocation()).
        std::function<QString()> programLocation;
    };

    // The program's own: the DatabaseDAO and SettingsDAO of the container
    // (which the services keep alive), the clock, the program's folder.
    static Services services(std::shared_ptr<SpringConfiguration> container);

    AutomaticBackup(const Settings& settings, Services services);

    void run() noexcept;
    void operator()() noexcept { run(); }

    // The skip rule of step 1: whether a backup is due now.
    static bool isDue(const std::optional<QDateTime>& lastBackupDate,
                      const std::optional<int>& durationBetweenBackupsInDays, const QDateTime& now);
    // The backup location if it is absolute (it begins with "/" or with a
    // drive letter and a colon), else the program's folder followed by it.
    // Throws std::runtime_error when there is no backup location.
    static QString backupFolder(const std::optional<QString>& backupLocation, const QString& programLocation);
    // "2016-03-01.cvbackup" for 1 March 2016.
    static QString backupFileName(const QDate& date);
    // The date of a file named exactly as backupFileName() names one; none
    // for every other name.
    static std::optional<QDate> backupDate(const QString& fileName);
    // Of the given names of files (not folders), the dated backups to delete
    // so that at most maximumNumberOfBackups remain: the oldest first. The
    // file just written counts among them but is never deleted, even when
    // another file's date ranks above it (a backup named by a clock that was
    // once ahead); the oldest of the others go in its place. A maximum below
    // one deletes none (and logs a warning).
    static QStringList backupFilesToRemove(const QStringList& fileNames, int maximumNumberOfBackups,
                                           const QString& justWritten);

private:
    void backUpAndPrune();

    std::optional<QDateTime> m_lastBackupDate;
    std::optional<int> m_durationBetweenBackupsInDays;
    std::optional<QString> m_backupLocation;
    Services m_services;
};
