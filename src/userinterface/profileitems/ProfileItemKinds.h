/*
 * Supplies the compile-time differences that let one set of dialog and table templates serve three
 * record types. A struct is passed as Kind: ProfileItemDialog derives from its Form and hands
 * itself to the static functions to reach the right widgets, while ProfileTable and the edit
 * dialog reach the record's key through it. The structs hold no state and must offer the same
 * member names, because the templates use them for whichever kind they are given.
 */
#pragma once

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "database/model/Allergy.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "enumeration/PresetType.h"
#include "enumeration/TextKey.h"
#include "userinterface/profileitems/AllergyUI.h"
#include "userinterface/profileitems/MedicalProblemUI.h"
#include "userinterface/profileitems/MedicationUI.h"

#include <optional>

// What tells the three kinds of profile item apart for the shared item
// dialogs (ProfileItemDialog): the record, the form, the preset widgets
// and cache, the record's key and preset fields, and the texts.
struct MedicalProblemKind {
    using Record = MedicalProblem;
    using Form = MedicalProblemUI;
    static constexpr PresetType presetType = PresetType::MEDICAL_PROBLEM;
    static constexpr TextKey presetText = TextKey::medicalProblem;
    static constexpr TextKey addTitle = TextKey::addMedicalProblem;
    static constexpr TextKey editTitle = TextKey::editMedicalProblem;
    static constexpr bool editablePresets = false;
    // ProfileItemDialog::initialize dereferences the result directly, so it must not be null.
    static std::shared_ptr<PresetList> presets() { return PickListCaches::presets(presetType); }
    static QLabel* presetLabel(Form& form) { return form.medicalProblemLabel; }
    // The form is const because chosenPreset is; the widget behind its pointer stays changeable.
    static QComboBox* presetComboBox(const Form& form) { return form.medicalProblemComboBox; }
    // Returned by reference so that the edit dialog can carry the original's key into the checked
    // record. An empty key tells ProfileTable::remove that the row was never stored.
    static std::optional<qint64>& key(Record& record) { return record.medicalProblemId; }
    static std::optional<qint64>& presetId(Record& record) { return record.medicalProblemPresetId; }
};

struct MedicationKind {
    using Record = Medication;
    using Form = MedicationUI;
    static constexpr PresetType presetType = PresetType::MEDICINE;
    static constexpr TextKey presetText = TextKey::medication;
    static constexpr TextKey addTitle = TextKey::addMedication;
    static constexpr TextKey editTitle = TextKey::editMedication;
    // The user may type a medicine's name to find it in the long list.
    static constexpr bool editablePresets = true;
    // The preset type is MEDICINE although the record and the texts say medication.
    static std::shared_ptr<PresetList> presets() { return PickListCaches::presets(presetType); }
    static QLabel* presetLabel(Form& form) { return form.medicationLabel; }
    static QComboBox* presetComboBox(const Form& form) { return form.medicationComboBox; }
    static std::optional<qint64>& key(Record& record) { return record.medicationId; }
    static std::optional<qint64>& presetId(Record& record) { return record.medicationPresetId; }
};

// The Record alias also switches on the allergy type field, as the dialog compares it with Allergy
// at compile time.
struct AllergyKind {
    using Record = Allergy;
    using Form = AllergyUI;
    static constexpr PresetType presetType = PresetType::ALLERGY;
    static constexpr TextKey presetText = TextKey::allergy;
    static constexpr TextKey addTitle = TextKey::addAllergy;
    static constexpr TextKey editTitle = TextKey::editAllergy;
    static constexpr bool editablePresets = false;
    static std::shared_ptr<PresetList> presets() { return PickListCaches::presets(presetType); }
    static QLabel* presetLabel(Form& form) { return form.allergyLabel; }
    static QComboBox* presetComboBox(const Form& form) { return form.allergyComboBox; }
    static std::optional<qint64>& key(Record& record) { return record.allergyId; }
    static std::optional<qint64>& presetId(Record& record) { return record.allergyPresetId; }
};
