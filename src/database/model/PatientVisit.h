#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/Prescription.h"
#include "database/model/Treatment.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct Patient;

// One visit of a patient: when, the vital signs measured, a note, and the
// five lists of visit items. Storing a visit never writes its items through
// the visit: the data access stores each item through its own data-access
// object, and removes the items of the ToDelete lists when a changed visit
// is stored. The ToDelete lists are never stored but travel in JSON.
//
// A measurement and its unit are independent: either may be set alone.
struct PatientVisit : AbstractModel {
    std::optional<qint64> patientVisitId;
    std::optional<qint64> patientId;
    std::optional<QDateTime> visitDate;
    std::optional<QString> notes;
    std::optional<QDateTime> visitCreationDate; // set by the data access when first stored
    std::optional<int> temperature;
    std::optional<QString> temperatureUnit; // a TemperatureUnit value
    std::optional<int> systolicBloodPressure;
    std::optional<int> diastolicBloodPressure;
    std::optional<int> pulseRate;
    std::optional<QString> pulseRateType; // a PulseRateType value
    std::optional<int> respiratoryRate;
    std::optional<int> painLevel;
    std::optional<int> oxygenSaturation;
    std::optional<float> bloodGlucoseLevel;
    std::optional<QString> bloodGlucoseLevelUnit; // a BloodGlucoseLevelUnit value
    std::optional<float> height;
    std::optional<QString> heightUnit; // a HeightUnit value
    std::optional<int> weight;
    std::optional<QString> weightUnit; // a WeightUnit value
    std::optional<QDateTime> lastUpdateDate;
    std::optional<QList<std::shared_ptr<Complaint>>> complaints;
    std::optional<QList<std::shared_ptr<Investigation>>> investigations;
    std::optional<QList<std::shared_ptr<Diagnosis>>> diagnoses;
    std::optional<QList<std::shared_ptr<Treatment>>> treatments;
    std::optional<QList<std::shared_ptr<Prescription>>> prescriptions;
    std::shared_ptr<Patient> patient; // read through patientId; patientId is what is written
    std::optional<QList<std::shared_ptr<Complaint>>> complaintsToDelete;
    std::optional<QList<std::shared_ptr<Investigation>>> investigationsToDelete;
    std::optional<QList<std::shared_ptr<Diagnosis>>> diagnosesToDelete;
    std::optional<QList<std::shared_ptr<Treatment>>> treatmentsToDelete;
    std::optional<QList<std::shared_ptr<Prescription>>> prescriptionsToDelete;

    // The most that all investigation files of one visit may hold together.
    static constexpr qint64 maximumInvestigationFilesSize = 31457280;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(patientVisitId)

    // visitDate as a date and time in the current language; none without a date.
    std::optional<QString> displayName() const override;
    // Tests the visit's own values, not its items (they test themselves).
    void validate() override;

    // The same text as displayName().
    virtual std::optional<QString> displayDate() const;

    // The bytes of the contents of all files of all investigations whose
    // files are loaded; none elements and files without content count 0.
    qint64 investigationFilesSize() const;
};
