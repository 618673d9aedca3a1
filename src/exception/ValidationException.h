#pragma once

#include "enumeration/ErrorCode.h"
#include "enumeration/ErrorType.h"
#include "enumeration/TextKey.h"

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

    std::optional<ErrorCode> errorCode() const { return m_errorCode; }
    std::optional<ErrorType> errorType() const { return m_errorType; }
    std::optional<TextKey> textKey() const { return m_textKey; }

    // For logs only: the key or code name, never a user-facing text.
    const char* what() const noexcept override;

private:
    std::optional<TextKey> m_textKey;
    std::optional<ErrorType> m_errorType;
    std::optional<ErrorCode> m_errorCode;
    QByteArray m_description;
};
