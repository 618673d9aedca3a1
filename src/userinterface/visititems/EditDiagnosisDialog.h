#pragma once

#include "userinterface/visititems/DiagnosisDialog.h"

#include <memory>

// Changes one diagnosis of the visit editor's list, the opener's record
// itself, and only when OK finds the changed diagnosis valid.
// Window thread only.
class EditDiagnosisDialog final : public DiagnosisDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit EditDiagnosisDialog(std::shared_ptr<Diagnosis> originalDiagnosis);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    std::shared_ptr<Diagnosis> originalDiagnosis;
};
