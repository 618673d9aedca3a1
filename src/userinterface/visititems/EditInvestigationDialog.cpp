/*
 * Loads an existing investigation into the shared form and edits it through a copy. OK gives
 * VisitItemFrame three steps: copyForEditing makes the working copy, updateInvestigation writes
 * the form into it, and commitEdited carries the result back. The two helpers treat the first file
 * specially because records hold their files by shared pointer.
 */
#include "userinterface/visititems/EditInvestigationDialog.h"

#include "database/model/Investigation.h"
#include "enumeration/InvestigationType.h"
#include "userinterface/visititems/VisitItemFrame.h"

namespace {

// The copy that the form is written into: its first file is a copy too,
// so that a failed OK leaves the original's file alone.
std::shared_ptr<Investigation> copyForEditing(const Investigation& original)
{
    // Copies the file pointers, not the files, so until the first one is replaced below both
    // records point to the same objects.
    auto copy = std::make_shared<Investigation>(original);
    if (copy->investigationFiles && !copy->investigationFiles->isEmpty() && copy->investigationFiles->first())
        copy->investigationFiles->first() = std::make_shared<InvestigationFile>(*copy->investigationFiles->first());
    return copy;
}

// The edited values into the original, whose file objects stay its own.
void commitEdited(Investigation& original, const Investigation& edited)
{
    // Saved before the assignment, which overwrites the original's list of pointers.
    const std::optional<QList<std::shared_ptr<InvestigationFile>>> files = original.investigationFiles;
    original = edited;
    // With files A and B, the copy holds A' and B; A takes the contents of A', and the list is A
    // and B again. An original without a first file skips this and keeps the edited list. The
    // edited record must still have its first file here.
    if (files && !files->isEmpty() && files->first()) {
        *files->first() = *edited.investigationFiles->first();
        original.investigationFiles = files;
    }
}

} // namespace

EditInvestigationDialog::EditInvestigationDialog(std::shared_ptr<Investigation> originalInvestigation)
    : originalInvestigation(std::move(originalInvestigation))
{
}

void EditInvestigationDialog::retranslateUi()
{
    InvestigationDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::editInvestigation, TextKey::edit);
}

void EditInvestigationDialog::initialize()
{
    InvestigationDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::EDIT, [this] { okButtonClicked(); });
    const Investigation& investigation = *originalInvestigation;
    investigationNameLineEdit->setText(investigation.name.value_or(QString()));
    select(investigationTypeComboBox,
           Enums::fromValue<InvestigationType>(investigation.investigationType));
    if (investigation.investigationFiles && !investigation.investigationFiles->isEmpty()
        && investigation.investigationFiles->first()) {
        const InvestigationFile& file = *investigation.investigationFiles->first();
        // Passes on the kept content and name, so the form starts with the file the record already
        // has.
        holdFile(file.file, file.fileName);
    }
    Utilities::showDate(investigationDateTimeEdit, investigation.creationDate);
    investigationNotePlainTextEdit->setPlainText(investigation.notes.value_or(QString()));
}

void EditInvestigationDialog::okButtonClicked()
{
    VisitItemFrame::editItem<Investigation>(
        this, *originalInvestigation, [this](Investigation& investigation) { updateInvestigation(investigation); },
        copyForEditing, commitEdited);
}
