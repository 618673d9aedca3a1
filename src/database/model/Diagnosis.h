#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/PresetNameKeeper.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A diagnosis of a visit: a medical-problem preset named by id, and a note.
struct Diagnosis : AbstractModel {
    std::optional<qint64> diagnosisId;
    std::optional<qint64> patientId;
    std::optional<qint64> patientVisitId;
    std::optional<qint64> diagnosisPresetId;
    std::optional<QString> notes;
    std::optional<QDateTime> lastUpdateDate;
    // Not stored: the preset's name, filled by displayName() or a JSON body,
    // and never shown once diagnosisPresetId has changed.
    mutable std::optional<QString> diagnosisPresetName;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(diagnosisId)

    // The medical-problem preset's name; "" without a preset id, none when no
    // cached medical-problem preset has the id.
    std::optional<QString> displayName() const override;
    void validate() override;

private:
    PresetNameKeeper m_presetName;
};
