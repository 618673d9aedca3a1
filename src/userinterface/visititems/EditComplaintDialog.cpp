/*
 * Loads an existing complaint into the shared form and, on OK, gives VisitItemFrame the record
 * together with updateComplaint as the step that writes the form.
 */
#include "userinterface/visititems/EditComplaintDialog.h"

#include "database/model/Complaint.h"
#include "enumeration/PresetType.h"
#include "userinterface/visititems/VisitItemFrame.h"

EditComplaintDialog::EditComplaintDialog(std::shared_ptr<Complaint> originalComplaint)
    : originalComplaint(std::move(originalComplaint))
{
}

void EditComplaintDialog::retranslateUi()
{
    ComplaintDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::editComplaint, TextKey::edit);
}

void EditComplaintDialog::initialize()
{
    ComplaintDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::EDIT, [this] { okButtonClicked(); });
    // Needs the presets that the base has just filled in, so it cannot move above the base call.
    VisitItemFrame::selectPreset(complaintComboBox, PresetType::COMPLAINT, originalComplaint->complaintPresetId,
                                 originalComplaint->displayName());
    // A missing note is shown as empty text.
    notePlainTextEdit->setPlainText(originalComplaint->notes.value_or(QString()));
}

void EditComplaintDialog::okButtonClicked()
{
    VisitItemFrame::editItem<Complaint>(this, *originalComplaint, [this](Complaint& complaint) { updateComplaint(complaint); });
}
