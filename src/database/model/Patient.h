#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/Allergy.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/PresetNameKeeper.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One patient of the practice with the three lists of the patient's profile.
// Storing a patient never writes the profile items through it: the data
// access stores each item itself and honours the removal lists on change.
struct Patient : public AbstractModel {
    std::optional<qint64> patientId;
    std::optional<QString> name;
    std::optional<QString> telephone;
    std::optional<QString> mobile;
    std::optional<QString> gender; // value text of a Gender
    std::optional<QString> identificationCard;
    std::optional<QString> email;
    std::optional<qint64> cityPresetId;
    std::optional<QString> address;
    std::optional<QDateTime> birthDate; // date only: local midnight
    std::optional<QString> maritalStatus; // value text of a MaritalStatus
    std::optional<QString> notes;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> lastUpdateDate;
    std::optional<QList<std::shared_ptr<MedicalProblem>>> medicalProblems;
    std::optional<QList<std::shared_ptr<Medication>>> medications;
    std::optional<QList<std::shared_ptr<Allergy>>> allergies;
    // Items removed in a dialog; not stored, but part of the JSON form.
    std::optional<QList<std::shared_ptr<MedicalProblem>>> medicalProblemsToRemove;
    std::optional<QList<std::shared_ptr<Medication>>> medicationsToRemove;
    std::optional<QList<std::shared_ptr<Allergy>>> allergiesToRemove;
    // The city's name, not stored: filled by cityDisplayName() or a JSON
    // body, and never shown once cityPresetId has changed.
    mutable std::optional<QString> cityPresetDisplayName;

    // The earliest birth date that validate() accepts: 2 March 1894, local midnight.
    static const QDateTime& minimumAllowedDate();

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(patientId)
    // The name exactly as stored.
    std::optional<QString> displayName() const override { return name; }
    // Clears blank texts, then: gender required (genderRequired), a given
    // e-mail address must be valid (emailNotValid), a given birth date must
    // not lie before minimumAllowedDate() (birthDateNotValid).
    void validate() override;
    // The city's name from ApplicationState::cities(); "" without a city id,
    // none while the city is not cached.
    virtual std::optional<QString> cityDisplayName() const;

private:
    PresetNameKeeper m_cityName;
};
