#pragma once

#include "database/model/AbstractModel.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One entry of a pick list (a city, a complaint, a medical problem, an
// allergy or a medicine). Other records name an entry by its presetId.
struct Preset : public AbstractModel {
    std::optional<qint64> presetId;
    std::optional<QString> presetType; // value text of a PresetType
    std::optional<QString> name;
    std::optional<QDateTime> lastUpdateDate;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(presetId)
    std::optional<QString> displayName() const override { return name; }
    // Every state is accepted; blank texts are kept as they are.
    void validate() override {}
};
