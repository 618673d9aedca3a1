/*
 * Turns login details into an encrypted properties file and back. Saving passes them through
 * toProperties(), propertiesText(), encrypt() and writeWhole(); loading undoes this with
 * readWhole(), decrypt(), UTF-8 decoding, parsing and fromProperties(). Both directions must use
 * the same pass phrase. The file helpers throw IOException, which the public functions log and
 * absorb, so a caller sees a failed load only as an absent result. The overloads without a path
 * look up the default file and delegate.
 */
#include "operation/ApplicationUtilitiesLoginDetails.h"

#include "bean/ApplicationState.h"
#include "database/serialization/UtilitiesProperty.h"
#include "exception/IOException.h"
#include "utility/Configuration.h"
#include "utility/Logging.h"
#include "utility/UTF8Control.h"
#include "utility/UtilitiesCrypto.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace {

// The logger is created on the first call, not during static initialisation.
const Logging::Logger& log()
{
    static const Logging::Logger logger = Logging::logger(Logging::sharedLoggerName);
    return logger;
}

#ifdef Q_OS_WIN
const QString lineSeparator = QStringLiteral("\r\n");
#else
const QString lineSeparator = QStringLiteral("\n");
#endif

// A valid file holds two short lines and the date; anything far larger is
// not ours and is not read into memory.
constexpr qint64 maximumFileSize = 64 * 1024;

// As the standard properties writer escapes a key (escapeSpace) or a value.
QString escaped(const QString& text, bool escapeSpace)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t character = text.at(i).unicode();
        switch (character) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u' ':
            out += (i == 0 || escapeSpace) ? QStringLiteral("\\ ") : QStringLiteral(" ");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        // An unescaped '=' or ':' ends a key, and '#' or '!' at the start of a line makes it a
        // comment. They are escaped in values too, where the reader just drops the backslash.
        case u'=':
        case u':':
        case u'#':
        case u'!':
            out += QLatin1Char('\\');
            out += QChar(character);
            break;
        default:
            if (character < 0x20 || character > 0x7e) {
                out += QStringLiteral("\\u");
                out += QLatin1Char(hexDigits[(character >> 12) & 0xf]);
                out += QLatin1Char(hexDigits[(character >> 8) & 0xf]);
                out += QLatin1Char(hexDigits[(character >> 4) & 0xf]);
                out += QLatin1Char(hexDigits[character & 0xf]);
            } else {
                out += QChar(character);
            }
        }
    }
    return out;
}

// "Sun Dec 21 21:48:00 UTC 2025": English names whatever the language.
QString dateComment(const QDateTime& now)
{
    const QLocale english = QLocale::c();
    return english.toString(now, QStringLiteral("ddd MMM dd HH:mm:ss")) + QLatin1Char(' ')
           + now.timeZoneAbbreviation() + QLatin1Char(' ') + english.toString(now, QStringLiteral("yyyy"));
}

// The properties text with an empty comment, as the standard writer makes it
// (all ASCII). The entries are written in key order.
QString propertiesText(const Utilities::PropertyTable& table, const QDateTime& now)
{
    QString text = QStringLiteral("#") + lineSeparator;
    text += QLatin1Char('#') + dateComment(now) + lineSeparator;
    QStringList keys = table.keys();
    // Sorting makes the entry order independent of the table's own; only the date line then
    // differs between two saves of the same details.
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys)
        text += escaped(key, true) + QLatin1Char('=') + escaped(table.value(key), false) + lineSeparator;
    return text;
}

void writeWhole(const QString& filePath, const QByteArray& content)
{
    const QFileInfo info(filePath);
    if (info.isDir())
        throw IOException(QStringLiteral("%1 is a folder").arg(filePath));
    // The absolute path gives a folder to check even when filePath is a bare file name.
    const QString folder = info.absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        throw IOException(QStringLiteral("Unable to create the folder %1").arg(folder));
    // Data goes to a temporary file until commit(), so each throw below leaves an existing file as
    // it was; an uncommitted temporary file is discarded with this object.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw IOException(QStringLiteral("Unable to open %1: %2").arg(filePath, file.errorString()));
    // The cipher key is built in: keep other users of the computer out at least.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Catches both a short write and the -1 of a failed one.
    if (file.write(content) != content.size()) {
        // Copied before cancelWriting(), so that cancelling cannot alter the reason reported.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw IOException(QStringLiteral("Unable to write %1: %2").arg(filePath, reason));
    }
    // Buffered data may reach the disk only now, so a full disk can show up here although write()
    // succeeded.
    if (!file.commit())
        throw IOException(QStringLiteral("Unable to write %1: %2").arg(filePath, file.errorString()));
}

QByteArray readWhole(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Unable to open %1: %2").arg(filePath, file.errorString()));
    const qint64 length = file.size();
    // Checked before any buffer is allocated: 65536 bytes still pass, 65537 are refused.
    if (length > maximumFileSize)
        throw IOException(QStringLiteral("%1 is too large: %2 bytes").arg(filePath).arg(length));
    const QByteArray content = file.read(length);
    // A failed read returns an empty array and is caught here as well, so a truncated cipher text
    // never reaches the decryption.
    if (content.size() != length)
        throw IOException(
            QStringLiteral("Unexpected readed size. current: %1, excepted: %2").arg(content.size()).arg(length));
    return content;
}

} // namespace

namespace ApplicationUtilities {

void saveLoginDetails(const LoginDetails& details)
{
    QString filePath;
    try {
        filePath = ApplicationState::loginDetailsFile();
    } catch (const std::runtime_error& failure) {
        // Without the program's folder there is nowhere to write: as an I/O failure.
        Logging::error(*log(), QStringLiteral("Error during saving the login details"), failure);
        return;
    }
    saveLoginDetails(details, filePath);
}

void saveLoginDetails(const LoginDetails& details, const QString& filePath)
{
    const QString text = propertiesText(Utilities::toProperties(details), QDateTime::currentDateTime());
    // Encryption stands outside the try block so that its failure reaches the caller; it also
    // comes before writeWhole(), so the existing file is then untouched.
    const QByteArray cipherText = Utilities::encrypt(text, Configuration::loginDetailsPassPhrase());
    try {
        writeWhole(filePath, cipherText);
    } catch (const IOException& failure) {
        Logging::error(*log(), QStringLiteral("Error during saving the login details"), failure);
    }
}

std::optional<LoginDetails> loadLoginDetails()
{
    QString filePath;
    try {
        filePath = ApplicationState::loginDetailsFile();
    } catch (const std::runtime_error& failure) {
        Logging::error(*log(), QStringLiteral("An error occurred during the loading of the loading details"), failure);
        return std::nullopt;
    }
    return loadLoginDetails(filePath);
}

std::optional<LoginDetails> loadLoginDetails(const QString& filePath)
{
    const QFileInfo info(filePath);
    // No remembered login is an ordinary state, hence no log entry; a folder of that name is
    // treated alike. A file that disappears after this check fails in readWhole() and is logged.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    try {
        const QByteArray plain = Utilities::decrypt(readWhole(filePath), Configuration::loginDetailsPassPhrase());
        const PropertiesEntries entries = UTF8Control::parseProperties(UTF8Control::decodeUtf8(plain));
        const std::shared_ptr<LoginDetails> details = Utilities::fromProperties<LoginDetails>(entries.texts);
        // Copies the record out of the shared pointer, so the result stands on its own.
        return *details;
    } catch (const std::exception& failure) {
        Logging::error(*log(), QStringLiteral("An error occurred during the loading of the loading details"), failure);
    }
    return std::nullopt;
}

} // namespace ApplicationUtilities
