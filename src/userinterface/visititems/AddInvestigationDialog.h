#pragma once

#include "userinterface/visititems/InvestigationDialog.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

// Adds one investigation to the visit editor's list: the date starts at the
// given one (the visit's date as the editor shows it), and OK puts the new,
// valid investigation into the opener's collection and closes.
// Window thread only.
class AddInvestigationDialog final : public InvestigationDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    AddInvestigationDialog(QList<std::shared_ptr<Investigation>>& investigationCollection,
                           const std::optional<QDateTime>& defaultDateTime);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    QList<std::shared_ptr<Investigation>>& investigationCollection;
    std::optional<QDateTime> defaultDateTime;
};
