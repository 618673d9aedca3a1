#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
class DatabaseException;

// Everything that depends on the engine library and its version sits here:
// SQLCipher 3.4, which is SQLite 3.15 (no UPSERT, no window functions, no
// FTS5, at most 999 bound parameters in one statement). The rest of the
// database layer sees only DatabaseConnection and DatabaseStatement.
//
// Files are written with SQLCipher 3 defaults (PBKDF2-HMAC-SHA1, 64,000
// iterations, 1,024-byte pages). A move to SQLCipher 4 must add
// "PRAGMA cipher_compatibility = 3" right after the key in open(), or every
// existing file stops opening.
//
// All functions may be called from any thread; a handle belongs to the thread
// that uses it.
class SqlCipherDriver {
public:
    SqlCipherDriver() = delete;

    enum class OpenMode {
        // The file must exist; it is never created. Opened in WAL mode.
        // Databases attached to such a handle (ATTACH ... KEY ?, for
        // sqlcipher_export()) are not created either: make the target an
        // empty file first, which the engine takes for a new database.
        ExistingFile,
        // The file is created when missing. Kept in rollback-journal mode so
        // that a finished file is complete on its own (no -wal beside it).
        NewFile,
        // The file must exist; it is only read, in the journal mode it is
        // in. Unlike a writable handle, closing one never moves a
        // write-ahead log into the file, so a log that does not open with
        // it can be looked at without being applied.
        ReadOnly,
    };

    struct Options {
        int busyTimeoutMilliseconds = 10000;
        // Development builds: every statement, as prepared (placeholders,
        // never bound values), goes to the console log.
        bool logStatements = false;
        // Sorts and temporary tables may spill to temporary files, which
        // are encrypted (EncryptedTemporaryFiles.h), instead of being held
        // in memory whole: for a connection that builds large indexes.
        bool encryptedTemporaryFiles = false;
    };

    // Opens the file with the key, checks that the key really decrypts it,
    // and configures the handle: WAL journal (ExistingFile; the folder is
    // synced after a switch to it, which deletes a rollback journal),
    // synchronous=FULL, busy timeout, foreign keys, case-sensitive LIKE,
    // temporary data kept in memory (or in encrypted files:
    // encryptedTemporaryFiles), a page cache
    // of 64 MB, the limit of LIKE patterns, the functions unicode_lower()
    // and unbounded_like(), the table-valued functions search_trigram() and
    // search_candidate() and the aggregate search_keys() (SearchTrigrams.h).
    // The caller owns the handle and releases it with close(). Throws
    // DatabaseException; a key that does not open the file gives
    // SQLITE_NOTADB, an ExistingFile without any schema object
    // SQLITE_CORRUPT; in both cases the file is not written.
    static sqlite3* open(const QString& path, const QByteArray& key, OpenMode mode, const Options& options);
    static void close(sqlite3* handle) noexcept;

    // The failure the engine reports for the handle (its message and
    // extended code), for the statement text given.
    static DatabaseException failure(sqlite3* handle, int resultCode, const QString& sql = QString());
    // Whether the text after a prepared statement holds only blanks, comments
    // and semicolons: anything else would be a statement silently not run.
    static bool onlyCommentsFollow(sqlite3* handle, const char* tail, int length);

    // The engine's version, "3.15.2", and the cipher's, "3.4.1" (empty when
    // the linked library is plain SQLite, which open() refuses).
    static QString engineVersion();
    static QString cipherVersion(sqlite3* handle);

    // "contains" searches: LIKE with an escape character, the pattern's own
    // %, _ and escape characters escaped so that they match only themselves.
    //   column LIKE ? ESCAPE '\'      bound to likeContainsPattern(text)
    // For comparisons that ignore case, lower both sides with unicode_lower():
    // SQLite's own lower() knows only A to Z, and case_sensitive_like is on,
    // so plain LIKE is exact.
    static constexpr char likeEscapeCharacter = '\\';
    static QString likeEscapeClause(); // "ESCAPE '\'"
    static QString escapeLike(const QString& text);
    static QString likeContainsPattern(const QString& text); // "%" + escaped + "%"

    // The engine refuses a LIKE pattern of more bytes (UTF-8) than this,
    // which open() sets as the handle's limit. Longer patterns go to
    // unbounded_like(pattern, value, escape), registered on every handle
    // with the same meaning (LikePattern); likePatternFits() tells which.
    static constexpr int maximumLikePatternBytes = 50000;
    static bool likePatternFits(const QString& pattern);
    static QString unboundedLikeFunctionName();

    // The name of the Unicode-aware lower-case function registered on every
    // handle: unicode_lower(text) is QString::toLower(), NULL stays NULL.
    static QString lowerFunctionName();

    // The engine's limit of bound parameters in one statement; longer IN
    // lists must be cut into chunks.
    static constexpr int maximumBoundParameters = 999;
};
