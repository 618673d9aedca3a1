#pragma once

#include "database/model/AbstractModel.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The program version whose data layout the database holds; the program uses
// the first row of its table.
struct ApplicationInformation : public AbstractModel {
    std::optional<qint64> applicationInformationId;
    std::optional<QString> versionName;
    std::optional<int> versionCode;
    std::optional<QDateTime> lastUpdateDate;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(applicationInformationId)
    // Always "Account Information", whatever the fields hold.
    std::optional<QString> displayName() const override;
    // Every state is accepted; blank texts are kept as they are.
    void validate() override {}
};
