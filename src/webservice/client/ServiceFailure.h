#pragma once

#include "enumeration/ErrorCode.h"
#include "enumeration/TextKey.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>

#include <optional>

// How a failed call to the main computer's service (or any failed user
// action) is told to the user. The web-service client decides from the
// answer whether a call failed; the action runner (Utilities::callServerService,
// in the widget layer) shows the message and writes the log as the kind says.
enum class ServiceFailureKind : int {
    None,                   // a success answer read whole: no failure
    ValidationFailure,      // a ValidationException: its own text, not logged
    ClientErrorWithCode,    // 400-499 whose "Error-Code" names an error code with a text: that text, not logged
    ClientErrorWithoutCode, // 400-499 without "Error-Code": errorOccurredDuringServerCall, answer body logged
    ClientErrorUnknownCode, // 400-499 whose "Error-Code" names no code with a text: the same
    InternalServerError,    // 500: serverError, not logged
    ConnectionFailure,      // no answer, time-out, an answer cut short or unreadable: connectionError, logged
    OtherFailure,           // any other status, any other failure: errorOccurred, logged, with the failure
};

template <>
struct EnumTraits<ServiceFailureKind> {
    static constexpr std::string_view qualifiedName = "webservice.client.ServiceFailureKind";
    static constexpr std::array names = {
        std::string_view("None"),
        std::string_view("ValidationFailure"),
        std::string_view("ClientErrorWithCode"),
        std::string_view("ClientErrorWithoutCode"),
        std::string_view("ClientErrorUnknownCode"),
        std::string_view("InternalServerError"),
        std::string_view("ConnectionFailure"),
        std::string_view("OtherFailure"),
    };
};

struct ServiceFailure {
    ServiceFailureKind kind = ServiceFailureKind::None;
    // The message to show; none only for None (and for a validation failure
    // whose code has no text).
    std::optional<TextKey> textKey;
    // For ClientErrorWithCode: the code named by the header.
    std::optional<ErrorCode> errorCode;

    // Whether the runner writes the failure to the log (at error level,
    // which also sends a crash report).
    bool logged() const;
    // Whether the log message is the text of the answer's body (4xx without
    // a usable code); otherwise it is empty.
    bool logsAnswerBody() const;
    // Whether the box is the one that carries the failure (errorOccurred).
    bool withStackTrace() const;
};

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// The name of the answer header that carries the number of an ErrorCode.
inline constexpr const char* errorCodeHeaderName = "Error-Code";

// The one mapping from what came back for a request to the failure it is:
//   httpStatus    the answer's status; none when no answer came;
//   headers       the answer's headers ("Error-Code" is found whatever its case);
//   networkError  what the network layer reported (the status-derived errors
//                 of 4xx/5xx answers included; TimeoutError for a time-out).
// In this order: a 400-499 status is a client error whatever the network
// layer says (a body that could not be read is the answer's concern, not
// the kind's); 500 is a server error; any other status that is not 200-299
// is OtherFailure; 200-299 read without a network error is None; no status,
// or a success answer cut short, is a ConnectionFailure.
// The "Error-Code" value is a decimal whole number (blanks around it are
// allowed, an optional sign); one that is not, or that names no code, or a
// code without a text, is ClientErrorUnknownCode.
// Pure; any thread.
ServiceFailure classifyServiceAnswer(std::optional<int> httpStatus, const HttpHeaderList& headers,
                                     QNetworkReply::NetworkError networkError);

// The value of the first header of the name, compared without case.
std::optional<QByteArray> findHeader(const HttpHeaderList& headers, const QByteArray& name);

// The error code named by an "Error-Code" value, as the classification reads it.
std::optional<ErrorCode> errorCodeFromHeader(const QByteArray& value);
