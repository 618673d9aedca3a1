/*
 * Makes the shared complaint form an adding dialog: the base prepares the form, then OK is tied to
 * building a complaint for the opener's list.
 */
#include "userinterface/visititems/AddComplaintDialog.h"

#include "database/model/Complaint.h"
#include "userinterface/visititems/VisitItemFrame.h"

// Only a reference is kept, so the opener's list must outlive the dialog.
AddComplaintDialog::AddComplaintDialog(QList<std::shared_ptr<Complaint>>& complaintCollection)
    : complaintCollection(complaintCollection)
{
}

void AddComplaintDialog::retranslateUi()
{
    ComplaintDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::addComplaint, TextKey::add);
}

void AddComplaintDialog::initialize()
{
    ComplaintDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::ADD, [this] { okButtonClicked(); });
}

void AddComplaintDialog::okButtonClicked()
{
    VisitItemFrame::addItem<Complaint>(this, [this] { return createComplaint(); }, complaintCollection);
}
