#pragma once

#include <QString>

#include <stdexcept>

// A report that cannot be made for a reason of its own: no template of that
// name, a template that does not parse, an output file that cannot be
// written, a received archive that is refused, a report without pages sent
// to the printer. Failures of the database pass through as they are
// (DatabaseException). The message is for the log; the report windows show
// their generic error text.
class ReportException : public std::runtime_error {
public:
    explicit ReportException(const QString& message) : std::runtime_error(message.toStdString()) {}
};
