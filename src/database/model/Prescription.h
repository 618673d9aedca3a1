#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/PresetNameKeeper.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A prescription of a visit: a medicine preset named by id with its
// strength, unit and form (stored as the constants' value texts, so the
// record reads the same in every language), and how to take it.
struct Prescription : AbstractModel {
    std::optional<qint64> prescriptionId;
    std::optional<qint64> patientId;
    std::optional<qint64> patientVisitId;
    std::optional<float> medicineConcentration;
    std::optional<QString> medicineConcentrationUnit; // a MedicineConcentrationUnit value
    std::optional<qint64> medicinePresetId;
    std::optional<QString> medicineForm; // a MedicineForm value
    std::optional<QString> instruction;
    std::optional<int> dispense;
    std::optional<int> refills;
    std::optional<QString> notes;
    std::optional<QDateTime> lastUpdateDate;
    // Not stored: the preset's name, filled by displayName() or a JSON body,
    // and never shown once medicinePresetId has changed.
    mutable std::optional<QString> medicinePresetName;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(prescriptionId)

    // The medicine preset's name; "" without a preset id, none when no
    // cached medicine preset has the id.
    std::optional<QString> displayName() const override;
    void validate() override;

    // One line: name, then " strength " and the unit's label when there is a
    // strength, then " " and the form's label when there is a form
    // ("Paracetamol 500.0 Milligram Tablet"). Numbers use the digits 0 to 9
    // in every language.
    virtual QString displayMedicine() const;

private:
    PresetNameKeeper m_presetName;
};
