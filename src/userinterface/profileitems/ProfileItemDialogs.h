#pragma once

#include "userinterface/profileitems/AddProfileItemDialog.h"
#include "userinterface/profileitems/EditProfileItemDialog.h"

// The item dialogs of a patient's profile under their own names.
using MedicalProblemDialog = ProfileItemDialog<MedicalProblemKind>;
using AddMedicalProblemDialog = AddProfileItemDialog<MedicalProblemKind>;
using EditMedicalProblemDialog = EditProfileItemDialog<MedicalProblemKind>;
using MedicationDialog = ProfileItemDialog<MedicationKind>;
using AddMedicationDialog = AddProfileItemDialog<MedicationKind>;
using EditMedicationDialog = EditProfileItemDialog<MedicationKind>;
using AllergyDialog = ProfileItemDialog<AllergyKind>;
using AddAllergyDialog = AddProfileItemDialog<AllergyKind>;
using EditAllergyDialog = EditProfileItemDialog<AllergyKind>;
