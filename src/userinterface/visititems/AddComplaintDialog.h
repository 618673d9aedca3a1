#pragma once

#include "userinterface/visititems/ComplaintDialog.h"

#include <QList>

#include <memory>

// Adds one complaint to the visit editor's list: OK puts the new, valid
// complaint into the opener's collection and closes. Window thread only.
class AddComplaintDialog final : public ComplaintDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit AddComplaintDialog(QList<std::shared_ptr<Complaint>>& complaintCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    QList<std::shared_ptr<Complaint>>& complaintCollection;
};
