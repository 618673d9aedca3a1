#pragma once

#include "database/model/RecordDescriptor.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What the program sends to its maker's service for an error that it logged
// with a failure attached. Not stored; built by SendingToServerAppender.
struct CrashReport : public Reflectable {
    std::optional<QString> appName;
    std::optional<int> appCode;
    std::optional<QString> errorMessage;
    std::optional<QString> exceptionClassName;
    std::optional<QString> stackTrace;
    std::optional<QString> versionName;
    std::optional<QString> operatingSystem;
    std::optional<QString> stackTraceLineNumbers;
    std::optional<int> versionCode;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    // The JSON form: every field under its own name in declaration order, a
    // field without a value left out (never null), dates as milliseconds
    // since 1970 UTC, bytes as Base64.
    QJsonObject toJson() const;
};
