#pragma once

#include "database/model/AbstractModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One file of an investigation (a scan, a report), with its whole content.
struct InvestigationFile : AbstractModel {
    std::optional<qint64> investigationFileId;
    std::optional<qint64> investigationId;
    std::optional<QByteArray> file;
    std::optional<QString> fileName; // without its folder
    std::optional<QDateTime> lastUpdateDate;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(investigationFileId)

    // fileName as it is.
    std::optional<QString> displayName() const override { return fileName; }
    void validate() override;

    // The number of bytes of the content; a file without content has none.
    qint64 size() const { return file ? static_cast<qint64>(file->size()) : 0; }
};
