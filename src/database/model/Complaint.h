#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/PresetNameKeeper.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A complaint of a visit: a complaint preset named by id, and a note.
struct Complaint : AbstractModel {
    std::optional<qint64> complaintId;
    std::optional<qint64> patientId;
    std::optional<qint64> complaintPresetId;
    std::optional<qint64> patientVisitId;
    std::optional<QString> notes;
    std::optional<QDateTime> lastUpdateDate;
    // Not stored: the preset's name, filled by displayName() or a JSON body,
    // and never shown once complaintPresetId has changed.
    mutable std::optional<QString> complaintPresetName;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(complaintId)

    // The complaint preset's name; "" without a preset id, none when no
    // cached complaint preset has the id.
    std::optional<QString> displayName() const override;
    void validate() override;

private:
    PresetNameKeeper m_presetName;
};
