#pragma once

#include "userinterface/visititems/PrescriptionUI.h"

#include <QString>

#include <functional>
#include <memory>

struct Preset;
struct Prescription;

// What the add and edit prescription dialogs share: the medicine (from the
// cached medicine presets, the medicine chooser or a new preset), its
// concentration with a unit, its form, the instruction with its templates,
// dispense, refills and a note; the record written from the form; Cancel.
// Window thread only.
class PrescriptionDialog : public PrescriptionUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    PrescriptionDialog() = default;
    void retranslateUi() override;
    // Leaving the medicine box settles what it shows (matchTypedMedicine).
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A new prescription holding the form.
    virtual std::shared_ptr<Prescription> createPrescription();
    // The medicine preset of the current entry; none for the empty entry,
    // for no current entry and for the "add new" entry.
    virtual std::shared_ptr<Preset> selectedMedicine() const;
    // The form into the prescription, after matchTypedMedicine(); the kept
    // medicine name is dropped so that the row shows the medicine now chosen.
    virtual void updatePrescription(Prescription& prescription);
    // The medicine box is editable, and typed text alone chooses nothing:
    // text that names an entry (exactly, else ignoring case and outer
    // blanks) makes that entry current; other text gives way to the name of
    // the current entry. Never the "add new" entry. So the box never shows
    // one medicine while the prescription takes another.
    void matchTypedMedicine();

private:
    void medicineComboBoxCurrentIndexChanged();
    void medicineSearchButtonClicked();
    void prescriptionInstructionTemplatesButtonClicked();
    void cancelButtonClicked();

    std::function<void(const QString&)> prescriptionInstructionTemplatesObserver;
};
