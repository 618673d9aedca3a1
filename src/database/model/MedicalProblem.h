#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/PresetNameKeeper.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One medical problem of a patient's profile, named by a medical-problem preset.
// An item without an end date is a current one.
struct MedicalProblem : public AbstractModel {
    std::optional<qint64> medicalProblemId;
    std::optional<qint64> patientId;
    std::optional<qint64> medicalProblemPresetId;
    std::optional<QDateTime> startDate; // date only: local midnight
    std::optional<QDateTime> endDate;   // date only: local midnight
    std::optional<QString> notes;
    std::optional<QDateTime> lastUpdateDate;
    // The preset's name, not stored: filled by displayName() or a JSON body,
    // and never shown once medicalProblemPresetId has changed.
    mutable std::optional<QString> medicalProblemPresetName;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(medicalProblemId)
    // The name of the linked preset from ApplicationState::medicalProblems();
    // "" without a preset id, none while the preset is not cached.
    std::optional<QString> displayName() const override;
    // Clears blank texts, then requires the preset id (medicalProblemRequired).
    void validate() override;
    virtual std::optional<QString> displayMedicalProblemEndDate() const;
    virtual std::optional<QString> displayMedicalProblemStartDate() const;

private:
    PresetNameKeeper m_presetName;
};
