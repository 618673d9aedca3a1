#pragma once

#include "webservice/client/ServiceFailure.h"

#include <exception>
#include <functional>

// A user action: what a button or a menu entry does, run by
// MyQDialog::operation and MyQMainWindow::operation through callServerService.
using MyRunnable = std::function<void()>;

namespace Utilities {

// Runs the action at once on the calling thread and returns when it has
// returned. A failure ends the action: it is turned into an error message
// box (through UserInteraction, in the current language) and the call
// returns normally; nothing is retried. The first case that fits decides:
//   ValidationException              its text; not logged
//   HTTP 400-499, known Error-Code   that code's text; not logged
//   HTTP 400-499, no, unknown or
//     non-numeric Error-Code         errorOccurredDuringServerCall; the answer's
//                                    body is the log message
//   HTTP 500                         serverError; not logged
//   no answer, time-out, answer cut
//     short or unreadable            connectionError; logged, empty message
//   anything else (other statuses,
//     the program's own failures)    errorOccurred with the failure; logged,
//                                    empty message
// Errors are logged through the logger "log" with the failure attached (so
// each is also sent on as a crash report); request bodies and credentials
// are never logged. Nothing passes on to the caller, std::bad_alloc
// included: the caller is a slot, and no exception may cross the event loop.
//
// Window thread only (it may show a message box).
void callServerService(const MyRunnable& action);

// The message and logging rule of a failure, as callServerService applies
// it: a ValidationException gives ValidationFailure with its key, a
// WebServiceException its answer's classification, anything else
// OtherFailure with errorOccurred. Any thread.
ServiceFailure classifyFailure(const std::exception_ptr& failure);

} // namespace Utilities
