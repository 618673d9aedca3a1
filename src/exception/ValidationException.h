#pragma once

#include "enumeration/ErrorCode.h"
#include "enumeration/ErrorType.h"
#include "enumeration/TextKey.h"

#include <QStringList>

#include <exception>
#include <optional>

// The one failure meant for the user. It carries no message of its own: its
// text is the lookup of textKey() in the current bundle at the moment it is
// shown, so the same failure reads in whatever language is then active.
class ValidationException : public std::exception {
public:
    // BAD_REQUEST with the code; the text key is the code's.
    explicit ValidationException(ErrorCode errorCode);
    ValidationException(std::optional<ErrorType> errorType, ErrorCode errorCode);
    explicit ValidationException(TextKey textKey);
    // The key's text is a pattern whose "{0}", "{1}" ... take the arguments.
    ValidationException(TextKey textKey, QStringList arguments);

    std::optional<ErrorCode> errorCode() const { return m_errorCode; }
    std::optional<ErrorType> errorType() const { return m_errorType; }
    std::optional<TextKey> textKey() const { return m_textKey; }
    const QStringList& arguments() const { return m_arguments; }

    // For logs only: the key or code name, never a user-facing text.
    const char* what() const noexcept override;

private:
    std::optional<TextKey> m_textKey;
    std::optional<ErrorType> m_errorType;
    std::optional<ErrorCode> m_errorCode;
    QStringList m_arguments;
    QByteArray m_description;
};
