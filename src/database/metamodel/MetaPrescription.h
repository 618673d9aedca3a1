/*
 * Names a prescription's members as text constants, among them the operation a table column can be
 * read through.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Prescription's fields and operations; see PropertyName.h.
struct MetaPrescription {
    MetaPrescription() = delete;

    CLINIVERON_PROPERTY_NAME(prescriptionId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(patientVisitId);
    CLINIVERON_PROPERTY_NAME(medicineConcentration);
    CLINIVERON_PROPERTY_NAME(medicineConcentrationUnit);
    // The medicine has two field names, this and medicinePresetName; they differ by the ending
    // alone.
    CLINIVERON_PROPERTY_NAME(medicinePresetId);
    CLINIVERON_PROPERTY_NAME(medicineForm);
    CLINIVERON_PROPERTY_NAME(instruction);
    CLINIVERON_PROPERTY_NAME(dispense);
    CLINIVERON_PROPERTY_NAME(refills);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(medicinePresetName);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    // Holds "displayMedicine" with no parentheses or arguments, because the macro turns just the
    // identifier into text.
    CLINIVERON_PROPERTY_NAME(displayMedicine);
};

} // namespace Metamodel
