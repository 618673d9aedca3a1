#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/PresetNameKeeper.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One allergy of a patient's profile, named by an allergy preset.
// An item without an end date is a current one.
struct Allergy : public AbstractModel {
    std::optional<qint64> allergyId;
    std::optional<qint64> patientId;
    std::optional<QString> allergyType; // value text of an AllergyType
    std::optional<qint64> allergyPresetId;
    std::optional<QDateTime> startDate; // date only: local midnight
    std::optional<QDateTime> endDate;   // date only: local midnight
    std::optional<QString> notes;
    std::optional<QDateTime> lastUpdateDate;
    // The preset's name, not stored: filled by displayName() or a JSON body,
    // and never shown once allergyPresetId has changed.
    mutable std::optional<QString> allergyPresetName;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(allergyId)
    // The name of the linked preset from ApplicationState::allergies();
    // "" without a preset id, none while the preset is not cached.
    std::optional<QString> displayName() const override;
    // Clears blank texts, then requires the preset id (allergyRequired) and
    // the allergy type (allergyTypeRequired).
    void validate() override;
    virtual std::optional<QString> displayAllergyEndDate() const;
    virtual std::optional<QString> displayAllergyStartDate() const;

private:
    PresetNameKeeper m_presetName;
};
