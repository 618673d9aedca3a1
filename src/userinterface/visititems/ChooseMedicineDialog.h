#pragma once

#include "userinterface/visititems/ChooseMedicineUI.h"

#include <QList>

#include <memory>

struct Preset;

// Finds one medicine preset by part of its name and hands it back in the
// caller's list, which it empties when it is made: an empty list after it
// closes means nothing was chosen. Each edit of the search text asks the
// main computer (the preset data access here, the web service on a
// client) for the medicine presets whose name contains the text, letter
// case ignored and taken literally; an empty text shows the cached
// medicines again. Window thread only.
class ChooseMedicineDialog final : public ChooseMedicineUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit ChooseMedicineDialog(QList<std::shared_ptr<Preset>>& medicineCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void medicineSearchLineEditTextEdited();
    void okButtonClicked();
    void cancelButtonClicked();
    void showMedicines(const QList<std::shared_ptr<Preset>>& medicines);

    QList<std::shared_ptr<Preset>>& medicineCollection;
    // The cached medicines as they were when the dialog was made.
    QList<std::shared_ptr<Preset>> existingMedicinesCollection;
};
