/*
 * Decides what kind of failure an HTTP answer is, which message goes with it and how it is logged.
 * classifyServiceAnswer tests the status first and the network error last; for a 400-499 status it
 * looks up the error code header, reads its number and picks the text of that code. The three
 * questions on ServiceFailure depend on the kind alone. Nothing here keeps state.
 */
#include "webservice/client/ServiceFailure.h"

bool ServiceFailure::logged() const
{
    // No default case, so that a compiler can warn when a new kind is missing from the list. The
    // return after the switch is reached only by a value outside the enumeration, which is logged.
    switch (kind) {
    case ServiceFailureKind::ClientErrorWithoutCode:
    case ServiceFailureKind::ClientErrorUnknownCode:
    case ServiceFailureKind::ConnectionFailure:
    case ServiceFailureKind::OtherFailure:
        return true;
    case ServiceFailureKind::None:
    case ServiceFailureKind::ValidationFailure:
    case ServiceFailureKind::ClientErrorWithCode:
    case ServiceFailureKind::InternalServerError:
        return false;
    }
    return true;
}

bool ServiceFailure::logsAnswerBody() const
{
    return kind == ServiceFailureKind::ClientErrorWithoutCode || kind == ServiceFailureKind::ClientErrorUnknownCode;
}

bool ServiceFailure::withStackTrace() const
{
    return kind == ServiceFailureKind::OtherFailure;
}

// With duplicate headers the first one wins. A header that is present but empty gives an empty
// value, not none, which clientError tells apart.
std::optional<QByteArray> findHeader(const HttpHeaderList& headers, const QByteArray& name)
{
    for (const QPair<QByteArray, QByteArray>& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return std::nullopt;
}

std::optional<ErrorCode> errorCodeFromHeader(const QByteArray& value)
{
    // " +12 " becomes "+12"; the check then starts behind the sign, at position 1, and the result
    // is 12. An empty value or a sign alone stops at the size test.
    const QByteArray number = value.trimmed();
    qsizetype position = 0;
    if (number.startsWith('+') || number.startsWith('-'))
        position = 1;
    if (position == number.size())
        return std::nullopt;
    for (qsizetype index = position; index < number.size(); ++index) {
        if (number.at(index) < '0' || number.at(index) > '9')
            return std::nullopt;
    }
    bool converted = false;
    // Digits alone do not ensure a fit: 99999999999 passes the loop but exceeds an int, and the
    // conversion reports it.
    const int parsed = number.toInt(&converted, 10);
    if (!converted)
        return std::nullopt; // out of the range of a whole number: names no code
    return errorCodeForNumber(parsed);
}

namespace {

ServiceFailure failureOf(ServiceFailureKind kind, std::optional<TextKey> key)
{
    ServiceFailure failure;
    failure.kind = kind;
    failure.textKey = key;
    return failure;
}

ServiceFailure clientError(const HttpHeaderList& headers)
{
    const std::optional<QByteArray> header = findHeader(headers, QByteArray(errorCodeHeaderName));
    if (!header)
        return failureOf(ServiceFailureKind::ClientErrorWithoutCode, TextKey::errorOccurredDuringServerCall);
    const std::optional<ErrorCode> code = errorCodeFromHeader(*header);
    // A code without a text would show an empty box; it is as good as unknown.
    if (!code || !textKey(*code))
        return failureOf(ServiceFailureKind::ClientErrorUnknownCode, TextKey::errorOccurredDuringServerCall);
    // The text is known to exist here, because a code without one has returned above.
    ServiceFailure failure = failureOf(ServiceFailureKind::ClientErrorWithCode, textKey(*code));
    failure.errorCode = code;
    return failure;
}

} // namespace

ServiceFailure classifyServiceAnswer(std::optional<int> httpStatus, const HttpHeaderList& headers,
                                     QNetworkReply::NetworkError networkError)
{
    // Without a status there is nothing to classify, so the headers and the network error are not
    // consulted.
    if (!httpStatus)
        return failureOf(ServiceFailureKind::ConnectionFailure, TextKey::connectionError);
    const int status = *httpStatus;
    // Tested before networkError because Qt also reports an error for 4xx and 5xx answers; the
    // other order would turn each of them into a ConnectionFailure and lose the error code.
    if (status >= 400 && status <= 499)
        return clientError(headers);
    if (status == 500)
        return failureOf(ServiceFailureKind::InternalServerError, TextKey::serverError);
    // Covers 503 as well as 302, which arrives here because RestClient does not follow redirects.
    if (status < 200 || status > 299)
        return failureOf(ServiceFailureKind::OtherFailure, TextKey::errorOccurred);
    // A status of 200 with a network error means that the headers came but the body did not come
    // whole, for example after a time-out halfway.
    if (networkError != QNetworkReply::NoError)
        return failureOf(ServiceFailureKind::ConnectionFailure, TextKey::connectionError);
    return ServiceFailure();
}
