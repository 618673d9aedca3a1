#include "database/SqlCipherDriver.h"

#include "database/DatabaseException.h"
#include "database/EncryptedTemporaryFiles.h"
#include "database/LikePattern.h"
#include "database/PageCipherProvider.h"
#include "database/SearchTrigrams.h"
#include "utility/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("SqlCipherDriver");
    return log;
}

// One statement that needs no parameters; returns the first column of the
// first row as text (empty when there is none).
QString singleValue(sqlite3* handle, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    int resultCode = sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
    if (resultCode != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw SqlCipherDriver::failure(handle, resultCode, QString::fromUtf8(sql));
    }
    QString value;
    resultCode = sqlite3_step(statement);
    if (resultCode == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        value = QString::fromUtf8(text, sqlite3_column_bytes(statement, 0));
        resultCode = SQLITE_DONE;
    }
    if (resultCode != SQLITE_DONE) {
        DatabaseException exception = SqlCipherDriver::failure(handle, resultCode, QString::fromUtf8(sql));
        sqlite3_finalize(statement);
        throw exception;
    }
    sqlite3_finalize(statement);
    return value;
}

void execute(sqlite3* handle, const char* sql)
{
    singleValue(handle, sql);
}

void unicodeLower(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    if (text == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const int size = sqlite3_value_bytes(arguments[0]);
    // Most values are plain ASCII (numbers, Latin names): their lower case is
    // A-Z shifted byte by byte, the same as QString::toLower() gives, without
    // the round trip through UTF-16 that dominates a search over every row.
    bool ascii = true;
    for (int index = 0; index < size; ++index) {
        if (static_cast<unsigned char>(text[index]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        auto* lower = static_cast<char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size) + 1));
        if (lower == nullptr) {
            sqlite3_result_error_nomem(context);
            return;
        }
        for (int index = 0; index < size; ++index) {
            const char character = text[index];
            lower[index] = character >= 'A' && character <= 'Z' ? static_cast<char>(character + ('a' - 'A')) : character;
        }
        lower[size] = '\0';
        sqlite3_result_text64(context, lower, static_cast<sqlite3_uint64>(size), sqlite3_free, SQLITE_UTF8);
        return;
    }
    const QByteArray lower = QString::fromUtf8(text, size).toLower().toUtf8();
    sqlite3_result_text(context, lower.constData(), lower.size(), SQLITE_TRANSIENT);
}

QString textArgument(sqlite3_value* argument)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argument));
    return QString::fromUtf8(text, sqlite3_value_bytes(argument));
}

// unbounded_like(pattern, value, escape): LIKE without the engine's limit on
// the pattern's length; NULL when the pattern or the value is, as LIKE. The
// pattern, the same for every row of a statement, is read once and kept
// with the statement (auxiliary data of the argument).
void unboundedLike(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<LikePattern> made;
    if (pattern == nullptr) {
        const QString escape = textArgument(arguments[2]);
        if (escape.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        made = std::make_unique<LikePattern>(textArgument(arguments[0]), escape.at(0));
        pattern = made.get();
    }
    sqlite3_result_int(context, pattern->matches(textArgument(arguments[1])) ? 1 : 0);
    // Last: the engine may release the data at once.
    if (made)
        sqlite3_set_auxdata(context, 0, made.release(), [](void* data) { delete static_cast<LikePattern*>(data); });
}

// A statement that names a key in its text (PRAGMA key/rekey, ATTACH ... KEY)
// is never written out: it may hold the key as a literal.
bool mayHoldKey(const QString& sql)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(PRAGMA|ATTACH)\\b.*KEY"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(sql).hasMatch();
}

int traceStatement(unsigned type, void*, void*, void* text)
{
    if (type != SQLITE_TRACE_STMT || text == nullptr)
        return 0;
    // The unexpanded text: placeholders, never the bound values.
    const QString sql = QString::fromUtf8(static_cast<const char*>(text));
    if (mayHoldKey(sql))
        logger()->debug("(a statement with a key, not shown)");
    else
        logger()->debug("{}", sql.toStdString());
    return 0;
}

// Makes the names in the folder of the file, their deletions among them,
// reach the disk.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 || ::fsync(descriptor) != 0)
        logger()->warn("The folder {} could not be synchronised: {}", folder.constData(), std::strerror(errno));
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace

sqlite3* SqlCipherDriver::open(const QString& path, const QByteArray& key, OpenMode mode, const Options& options)
{
    // An empty key would leave the file in clear.
    if (key.isEmpty())
        throw DatabaseException(QStringLiteral("The database key is empty"), SQLITE_MISUSE);

    // Before the first key, so that every connection's pages go through it.
    PageCipherProvider::install();

    int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_PRIVATECACHE;
    if (mode == OpenMode::NewFile)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    int resultCode = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags,
                                     options.encryptedTemporaryFiles ? EncryptedTemporaryFiles::vfsName() : nullptr);
    if (resultCode != SQLITE_OK) {
        DatabaseException exception = handle != nullptr
            ? failure(handle, resultCode)
            : DatabaseException(QString::fromUtf8(sqlite3_errstr(resultCode)), resultCode);
        sqlite3_close(handle);
        throw exception;
    }
    sqlite3_extended_result_codes(handle, 1);

    try {
        // The key goes through the C function, not through SQL text, so it
        // never reaches a statement log; it must come before any read.
        resultCode = sqlite3_key(handle, key.constData(), key.size());
        if (resultCode != SQLITE_OK)
            throw failure(handle, resultCode);
        if (cipherVersion(handle).isEmpty()) {
            throw DatabaseException(
                QStringLiteral("The database library is not SQLCipher; refusing to open an unencrypted database"),
                SQLITE_MISUSE);
        }
        // The first read decrypts page 1: a wrong key fails here with
        // SQLITE_NOTADB, before anything has been written.
        const QString objects = singleValue(handle, "SELECT count(*) FROM sqlite_master");
        // The engine takes an empty file for an empty database under any key;
        // only NewFile makes databases, so an existing one is never empty.
        // Checked before the journal mode is set, which would write to it.
        if (mode != OpenMode::NewFile && objects == QLatin1String("0"))
            throw DatabaseException(QStringLiteral("The database file holds no schema"), SQLITE_CORRUPT);

        sqlite3_busy_timeout(handle, options.busyTimeoutMilliseconds);
        if (mode == OpenMode::ExistingFile) {
            const QString previousMode = singleValue(handle, "PRAGMA journal_mode");
            const QString journalMode = singleValue(handle, "PRAGMA journal_mode = WAL");
            if (journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                logger()->warn("The database stays in journal mode {} instead of WAL", journalMode.toStdString());
            // The switch went through a rollback journal, which the engine
            // deletes without syncing the folder: a power cut after the
            // first write of the log could bring the journal back beside it.
            else if (previousMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                syncFolderOf(path);
        }
        // A committed visit must survive a power cut.
        execute(handle, "PRAGMA synchronous = FULL");
        execute(handle, "PRAGMA foreign_keys = ON");
        execute(handle, "PRAGMA case_sensitive_like = ON");
        // Sorts and temporary tables hold decrypted rows: keep them off the
        // disk, or encrypt the files they spill to.
        execute(handle, options.encryptedTemporaryFiles ? "PRAGMA temp_store = FILE" : "PRAGMA temp_store = MEMORY");
        // 64 MB of pages instead of the engine's 2, taken only as pages are
        // read: the inner pages of the large tables and of the search
        // indexes stay decrypted, and so do the rows of a search that shows
        // every match. At a million patients a common name matches some
        // 16,000 patients, each on a page of its own; with its candidate
        // lists and the inner pages that is over 20,000 pages, which a
        // smaller cache drops as it reads them, so that the same search, or
        // the narrower one of the next key typed, decrypted every page again.
        execute(handle, "PRAGMA cache_size = -65536");

        resultCode = sqlite3_create_function_v2(handle, "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                nullptr, &unicodeLower, nullptr, nullptr, nullptr);
        if (resultCode != SQLITE_OK)
            throw failure(handle, resultCode);
        resultCode = SearchTrigrams::registerFunctions(handle);
        if (resultCode != SQLITE_OK)
            throw failure(handle, resultCode);

        resultCode = sqlite3_create_function_v2(handle, "unbounded_like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                nullptr, &unboundedLike, nullptr, nullptr, nullptr);
        if (resultCode != SQLITE_OK)
            throw failure(handle, resultCode);
        // The query paths choose between LIKE and unbounded_like() by this
        // limit; set here so that the two agree whatever the build's default.
        sqlite3_limit(handle, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, maximumLikePatternBytes);

        if (options.logStatements)
            sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &traceStatement, nullptr);
    } catch (...) {
        sqlite3_close(handle);
        throw;
    }
    return handle;
}

void SqlCipherDriver::close(sqlite3* handle) noexcept
{
    if (handle == nullptr)
        return;
    // Statements are finalised by their owners first; close_v2 defers the
    // release should one still be open instead of failing with SQLITE_BUSY.
    const int resultCode = sqlite3_close_v2(handle);
    if (resultCode != SQLITE_OK)
        logger()->error("Closing the database failed: {}", sqlite3_errstr(resultCode));
}

DatabaseException SqlCipherDriver::failure(sqlite3* handle, int resultCode, const QString& sql)
{
    const int extendedCode = handle != nullptr ? sqlite3_extended_errcode(handle) : resultCode;
    const char* message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(resultCode);
    // The handle's code belongs to its last failure; trust it only when it
    // agrees with the code this failure returned.
    const int code = (extendedCode & 0xff) == (resultCode & 0xff) ? extendedCode : resultCode;
    return DatabaseException(QString::fromUtf8(message), code, sql);
}

QString SqlCipherDriver::engineVersion()
{
    return QString::fromLatin1(sqlite3_libversion());
}

QString SqlCipherDriver::cipherVersion(sqlite3* handle)
{
    return singleValue(handle, "PRAGMA cipher_version");
}

QString SqlCipherDriver::likeEscapeClause()
{
    return QStringLiteral("ESCAPE '%1'").arg(QLatin1Char(likeEscapeCharacter));
}

QString SqlCipherDriver::escapeLike(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar character : text) {
        if (character == QLatin1Char(likeEscapeCharacter) || character == QLatin1Char('%')
            || character == QLatin1Char('_'))
            escaped.append(QLatin1Char(likeEscapeCharacter));
        escaped.append(character);
    }
    return escaped;
}

QString SqlCipherDriver::likeContainsPattern(const QString& text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

bool SqlCipherDriver::likePatternFits(const QString& pattern)
{
    // unicode_lower() may change a text's length in bytes: a pattern for a
    // comparison that ignores case must fit in both forms.
    return pattern.toUtf8().size() <= maximumLikePatternBytes
           && pattern.toLower().toUtf8().size() <= maximumLikePatternBytes;
}

QString SqlCipherDriver::unboundedLikeFunctionName()
{
    return QStringLiteral("unbounded_like");
}

QString SqlCipherDriver::lowerFunctionName()
{
    return QStringLiteral("unicode_lower");
}

bool SqlCipherDriver::onlyCommentsFollow(sqlite3* handle, const char* tail, int length)
{
    if (length <= 0)
        return true;
    sqlite3_stmt* rest = nullptr;
    const int restCode = sqlite3_prepare_v2(handle, tail, length, &rest, nullptr);
    const bool onlyComments = restCode == SQLITE_OK && rest == nullptr;
    sqlite3_finalize(rest);
    return onlyComments;
}
