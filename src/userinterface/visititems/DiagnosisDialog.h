#pragma once

#include "userinterface/visititems/DiagnosisUI.h"

#include <memory>

struct Diagnosis;

// What the add and edit diagnosis dialogs share: the medical-problem presets with
// their "add new" entry, the note, the record written from the form, and
// Cancel. Window thread only.
class DiagnosisDialog : public DiagnosisUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    DiagnosisDialog() = default;
    void retranslateUi() override;

    // A new diagnosis holding the form.
    virtual std::shared_ptr<Diagnosis> createDiagnosis();
    // The chosen preset's id and the note as typed; the kept preset name is
    // dropped so that the row shows the preset now chosen.
    virtual void updateDiagnosis(Diagnosis& diagnosis);

private:
    void diagnosisComboBoxCurrentIndexChanged();
    void cancelButtonClicked();
};
