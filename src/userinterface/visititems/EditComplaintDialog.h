#pragma once

#include "userinterface/visititems/ComplaintDialog.h"

#include <memory>

// Changes one complaint of the visit editor's list, the opener's record
// itself, and only when OK finds the changed complaint valid.
// Window thread only.
class EditComplaintDialog final : public ComplaintDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit EditComplaintDialog(std::shared_ptr<Complaint> originalComplaint);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    std::shared_ptr<Complaint> originalComplaint;
};
