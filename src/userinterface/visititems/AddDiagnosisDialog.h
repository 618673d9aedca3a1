#pragma once

#include "userinterface/visititems/DiagnosisDialog.h"

#include <QList>

#include <memory>

// Adds one diagnosis to the visit editor's list: OK puts the new, valid
// diagnosis into the opener's collection and closes. Window thread only.
class AddDiagnosisDialog final : public DiagnosisDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit AddDiagnosisDialog(QList<std::shared_ptr<Diagnosis>>& diagnosisCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    QList<std::shared_ptr<Diagnosis>>& diagnosisCollection;
};
