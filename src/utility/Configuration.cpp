#include "utility/Configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>

#include <optional>

namespace Configuration {

namespace {

const QString fileName = QStringLiteral("configuration.ini");

struct State {
    QMutex mutex;
    QString overridePath;
    // The values of the file, read once; none until the first read.
    std::optional<QHash<QString, QString>> values;
};

State& state()
{
    static State instance;
    return instance;
}

// The caller holds the mutex.
QString currentFilePath(const State& current)
{
    if (!current.overridePath.isEmpty())
        return current.overridePath;
    if (QCoreApplication::instance() == nullptr)
        return QString();
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

QHash<QString, QString> readFile(const QString& path)
{
    QHash<QString, QString> values;
    if (!QFileInfo::exists(path))
        return values;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        qWarning("The configuration file %s cannot be read; built-in values apply", qUtf8Printable(path));
        return values;
    }
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        const QVariant value = settings.value(key);
        // An unquoted comma makes QSettings split the value into a list, and
        // an empty secret is never meant: both would silently change a key,
        // so the built-in value stays. Only the key is named, never the value.
        if (value.typeId() != QMetaType::QString || value.toString().isEmpty()) {
            qWarning("The configuration key %s is empty or not one text (quote values that hold commas); "
                     "its built-in value applies", qUtf8Printable(key));
            continue;
        }
        values.insert(key, value.toString());
    }
    return values;
}

} // namespace

QString text(const QString& key, const QString& builtInDefault)
{
    State& current = state();
    QMutexLocker lock(&current.mutex);
    if (!current.values) {
        const QString path = currentFilePath(current);
        // Before the application object exists the program's folder is not
        // known; do not cache, so that the file is read once it is.
        if (path.isEmpty())
            return builtInDefault;
        current.values = readFile(path);
    }
    const auto found = current.values->constFind(key);
    if (found == current.values->constEnd())
        return builtInDefault;
    return *found;
}

void useFile(const QString& iniFilePath)
{
    State& current = state();
    QMutexLocker lock(&current.mutex);
    current.overridePath = iniFilePath;
    current.values.reset();
}

QString filePath()
{
    State& current = state();
    QMutexLocker lock(&current.mutex);
    return currentFilePath(current);
}

QString databaseKey()
{
    return text(Key::databaseKey, QStringLiteral("GtBqRVjyRqjyZveiQ2SeZL5JyXxSr2wCQGB"));
}

QString databaseUserPassword()
{
    return text(Key::databaseUserPassword, QStringLiteral("0kEpsnAf0r6XeapmTNE"));
}

QString reportUserPassword()
{
    return text(Key::reportUserPassword, QStringLiteral("n8FHOdw5gUgHdBqW7Sf"));
}

QString backupPassword()
{
    return text(Key::backupPassword, QStringLiteral("iHTcVLqSUwgnSKrJCLsJnYYyXdruGvjFmUiKvD"));
}

QString loginDetailsPassPhrase()
{
    return text(Key::loginDetailsPassPhrase, QStringLiteral("CopperHarborLanternsGlowSoftlyAt9"));
}

} // namespace Configuration
