/*
 * Makes the shared investigation form an adding dialog that starts with a given date and adds to
 * the opener's list on OK.
 */
#include "userinterface/visititems/AddInvestigationDialog.h"

#include "database/model/Investigation.h"
#include "userinterface/visititems/VisitItemFrame.h"

// The list is held by reference and must outlive the dialog, while the date is copied, so later
// changes to the opener's date do not reach it.
AddInvestigationDialog::AddInvestigationDialog(QList<std::shared_ptr<Investigation>>& investigationCollection,
                                               const std::optional<QDateTime>& defaultDateTime)
    : investigationCollection(investigationCollection)
    , defaultDateTime(defaultDateTime)
{
}

void AddInvestigationDialog::retranslateUi()
{
    InvestigationDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::addInvestigation, TextKey::add);
}

void AddInvestigationDialog::initialize()
{
    InvestigationDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::ADD, [this] { okButtonClicked(); });
    Utilities::showDate(investigationDateTimeEdit, defaultDateTime);
}

void AddInvestigationDialog::okButtonClicked()
{
    VisitItemFrame::addItem<Investigation>(this, [this] { return createInvestigation(); }, investigationCollection);
}
