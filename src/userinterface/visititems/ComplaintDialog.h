#pragma once

#include "userinterface/visititems/ComplaintUI.h"

#include <memory>

struct Complaint;

// What the add and edit complaint dialogs share: the complaint presets with
// their "add new" entry, the note, the record written from the form, and
// Cancel. Window thread only.
class ComplaintDialog : public ComplaintUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    ComplaintDialog() = default;
    void retranslateUi() override;

    // A new complaint holding the form.
    virtual std::shared_ptr<Complaint> createComplaint();
    // The chosen preset's id and the note as typed; the kept preset name is
    // dropped so that the row shows the preset now chosen.
    virtual void updateComplaint(Complaint& complaint);

private:
    void complaintComboBoxCurrentIndexChanged();
    void cancelButtonClicked();
};
