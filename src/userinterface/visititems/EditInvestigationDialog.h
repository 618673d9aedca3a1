#pragma once

#include "userinterface/visititems/InvestigationDialog.h"

#include <memory>

// Changes one investigation of the visit editor's list, the opener's
// record itself, and only when OK finds the changed investigation valid.
// Without a new choice the investigation keeps its file; a new choice
// replaces the content and name of its first file, which stays the same
// object with the same id. Window thread only.
class EditInvestigationDialog final : public InvestigationDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit EditInvestigationDialog(std::shared_ptr<Investigation> originalInvestigation);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    std::shared_ptr<Investigation> originalInvestigation;
};
