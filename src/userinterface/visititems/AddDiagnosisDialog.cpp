/*
 * Makes the shared diagnosis form an adding dialog, whose OK handler hands a builder and the
 * opener's list to VisitItemFrame.
 */
#include "userinterface/visititems/AddDiagnosisDialog.h"

#include "database/model/Diagnosis.h"
#include "userinterface/visititems/VisitItemFrame.h"

// Holds the list by reference, so it must outlive the dialog.
AddDiagnosisDialog::AddDiagnosisDialog(QList<std::shared_ptr<Diagnosis>>& diagnosisCollection)
    : diagnosisCollection(diagnosisCollection)
{
}

void AddDiagnosisDialog::retranslateUi()
{
    // Must run first, as it writes the plain OK caption.
    DiagnosisDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::addDiagnosis, TextKey::add);
}

void AddDiagnosisDialog::initialize()
{
    DiagnosisDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::ADD, [this] { okButtonClicked(); });
}

void AddDiagnosisDialog::okButtonClicked()
{
    VisitItemFrame::addItem<Diagnosis>(this, [this] { return createDiagnosis(); }, diagnosisCollection);
}
