/*
 * Fills the complaint form and turns it into a record for the derived dialogs. Both creating and
 * editing go through updateComplaint, so a field added to the form needs to be written only there.
 */
#include "userinterface/visititems/ComplaintDialog.h"

#include "bean/PickListCaches.h"
#include "database/model/Complaint.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Icon.h"
#include "enumeration/PresetType.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/visititems/VisitItemFrame.h"

using ApplicationUtilities::text;

void ComplaintDialog::retranslateUi()
{
    complaintLabel->setText(text(TextKey::complaint));
    noteLabel->setText(text(TextKey::note));
    okButton->setText(text(TextKey::ok));
    cancelButton->setText(text(TextKey::cancel));
}

void ComplaintDialog::initialize()
{
    okButton->setDefault(true);
    ApplicationUtilities::poplulateComboBoxWithPresets(complaintComboBox, *PickListCaches::presets(PresetType::COMPLAINT),
                                                       PresetType::COMPLAINT);
    // Connected after the box is filled, so that the index change caused by the first preset
    // inserted does not reach the handler.
    connect(complaintComboBox, &QComboBox::currentIndexChanged, this,
            &ComplaintDialog::complaintComboBoxCurrentIndexChanged);
    connect(cancelButton, &QPushButton::clicked, this, &ComplaintDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
}

std::shared_ptr<Complaint> ComplaintDialog::createComplaint()
{
    auto complaint = std::make_shared<Complaint>();
    updateComplaint(*complaint);
    return complaint;
}

void ComplaintDialog::updateComplaint(Complaint& complaint)
{
    complaint.complaintPresetId = VisitItemFrame::selectedPresetId(complaintComboBox);
    // An empty box gives an empty string, so notes holds a value after this even if it had none
    // before.
    complaint.notes = notePlainTextEdit->toPlainText();
    complaint.complaintPresetName.reset();
}

// Runs for index changes made by code too, such as a derived dialog selecting the kept preset.
void ComplaintDialog::complaintComboBoxCurrentIndexChanged()
{
    AddPresetDialog::offerNewPreset(complaintComboBox, PresetType::COMPLAINT);
}

void ComplaintDialog::cancelButtonClicked()
{
    close();
}
