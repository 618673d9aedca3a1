#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/PresetNameKeeper.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One medication of a patient's profile, named by a medicine preset.
// An item without an end date is a current one.
struct Medication : public AbstractModel {
    std::optional<qint64> medicationId;
    std::optional<qint64> patientId;
    std::optional<qint64> medicationPresetId;
    std::optional<QDateTime> startDate; // date only: local midnight
    std::optional<QDateTime> endDate;   // date only: local midnight
    std::optional<QString> notes;
    std::optional<QDateTime> lastUpdateDate;
    // The preset's name, not stored: filled by displayName() or a JSON body,
    // and never shown once medicationPresetId has changed.
    mutable std::optional<QString> medicationPresetName;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(medicationId)
    // The name of the linked preset from ApplicationState::medicines();
    // "" without a preset id, none while the preset is not cached.
    std::optional<QString> displayName() const override;
    // Clears blank texts, then requires the preset id (medicationRequired).
    void validate() override;
    virtual std::optional<QString> displayMedicationEndDate() const;
    virtual std::optional<QString> displayMedicationStartDate() const;

private:
    PresetNameKeeper m_presetName;
};
