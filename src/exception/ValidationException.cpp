/*
 * Builds the failure from an error code or a text key and composes the log text at construction,
 * so what() only hands out a pointer into bytes that live as long as the exception.
 */
#include "exception/ValidationException.h"

#include <utility>

ValidationException::ValidationException(ErrorCode errorCode)
    : ValidationException(ErrorType::BAD_REQUEST, errorCode)
{
}

ValidationException::ValidationException(std::optional<ErrorType> errorType, ErrorCode errorCode)
    : m_textKey(::textKey(errorCode))
    , m_errorType(errorType)
    , m_errorCode(errorCode)
    , m_description(("ValidationException " + Enums::name(errorCode)).toUtf8())
{
}

ValidationException::ValidationException(TextKey textKey)
    : m_textKey(textKey)
    , m_description(("ValidationException " + Enums::name(textKey)).toUtf8())
{
}

ValidationException::ValidationException(TextKey textKey, QStringList arguments)
    : ValidationException(textKey)
{
    // Assigned in the body because a constructor that delegates cannot initialise members itself.
    m_arguments = std::move(arguments);
}

const char* ValidationException::what() const noexcept
{
    return m_description.constData();
}
