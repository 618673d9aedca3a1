/*
 * Runs a user action and turns what it throws into a message box, for some kinds with a log entry.
 * callServerService captures the exception, classifyFailure rethrows it to learn its type, and the
 * kind in the resulting ServiceFailure decides whether and in which order to log and show.
 */
#include "userinterface/framework/UtilitiesCallServerService.h"

#include "exception/ValidationException.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "utility/Logging.h"
#include "webservice/client/WebServiceException.h"

namespace Utilities {

namespace {

// The static is set up on the first call and reused by later ones.
const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

} // namespace

// The pointer must hold an exception, since rethrowing a null one is undefined behaviour.
ServiceFailure classifyFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ValidationException& validation) {
        ServiceFailure result;
        result.kind = ServiceFailureKind::ValidationFailure;
        result.textKey = validation.textKey();
        result.errorCode = validation.errorCode();
        return result;
    } catch (const WebServiceException& call) {
        return call.failure();
    } catch (...) {
        ServiceFailure result;
        result.kind = ServiceFailureKind::OtherFailure;
        result.textKey = TextKey::errorOccurred;
        return result;
    }
}

void callServerService(const MyRunnable& action)
{
    std::exception_ptr failure;
    try {
        action();
        return;
    } catch (...) {
        // Only captured here, so the message box opens after the handler has been left.
        failure = std::current_exception();
    }

    const ServiceFailure described = classifyFailure(failure);
    QString logMessage;
    if (described.logsAnswerBody()) {
        try {
            // The answer's body is read from the exception itself, hence the second rethrow; with
            // another type the log message stays empty.
            std::rethrow_exception(failure);
        } catch (const WebServiceException& call) {
            logMessage = call.answerBodyText();
        } catch (...) {
        }
    }

    switch (described.kind) {
    case ServiceFailureKind::ClientErrorWithoutCode:
        // The message first, then the log, as the user sees it happen.
        showErrorMessage(described.textKey);
        Logging::error(*logger(), logMessage, failure);
        return;
    case ServiceFailureKind::ClientErrorUnknownCode:
        // Logged first, so the entry is already written while the modal box waits for the user.
        Logging::error(*logger(), logMessage, failure);
        showErrorMessage(described.textKey);
        return;
    case ServiceFailureKind::ConnectionFailure:
        Logging::error(*logger(), QString(), failure);
        showErrorMessage(described.textKey);
        return;
    case ServiceFailureKind::OtherFailure:
        Logging::error(*logger(), QString(), failure);
        showErrorMessageWithStackTrace(described.textKey, failure);
        return;
    case ServiceFailureKind::None: // a success answer thrown as a failure: cannot come from the client
    case ServiceFailureKind::ValidationFailure:
    case ServiceFailureKind::ClientErrorWithCode:
    case ServiceFailureKind::InternalServerError:
        showErrorMessage(described.textKey);
        return;
    }
}

} // namespace Utilities
