#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A failure of the database layer that is not a validation failure: the
// engine's own message and result code, so the caller can log the cause and
// show a text of its own. It never carries a bound value or a key; the
// statement text (placeholders only) is kept apart for logs.
class DatabaseException : public std::runtime_error {
public:
    DatabaseException(const QString& message, int resultCode, const QString& sql = QString());

    // The engine's extended result code (SQLITE_NOTADB, SQLITE_CONSTRAINT_FOREIGNKEY ...),
    // or SQLITE_ERROR for failures detected by this layer itself.
    int resultCode() const { return m_resultCode; }
    // The primary result code (the low byte of the extended one).
    int primaryResultCode() const { return m_resultCode & 0xff; }
    QString message() const { return QString::fromUtf8(what()); }
    // Whether a row with the same key is already stored: an insert of a
    // record under a key that its sender chose and that is taken.
    bool isKeyTaken() const;
    // Whether others held the database longer than the work could wait
    // (the engine's lock, or the gate of a restore).
    bool isBusy() const;
    // Whether the row is still referred to, so that it may not be deleted.
    bool isStillReferredTo() const;
    // The statement that failed, as prepared: placeholders, never values.
    const QString& sql() const { return m_sql; }

private:
    int m_resultCode;
    QString m_sql;
};
