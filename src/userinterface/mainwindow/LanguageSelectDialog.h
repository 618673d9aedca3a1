#pragma once

#include "ui_LanguageSelectUI.h"

#include <QDialog>

// The language choice of the very first start, run modally before any other
// window exists. A plain QDialog with fixed English texts (no language is
// chosen yet), not a window of the dialog base. Closing it (OK or the title
// bar's button) stores the chosen language and applies it to everything
// shown afterwards; Escape dismisses it and stores nothing.
//
// On the main computer the language goes into the settings record through
// the data access; a client computer keeps it in its own preferences
// (ClientPreferences) and applies it for this run. A failure is logged and
// the start-up goes on.
//
// Window thread only.
class LanguageSelectDialog : public QDialog, public Ui::LanguageSelectUI {
    Q_OBJECT

public:
    LanguageSelectDialog();

public Q_SLOTS:
    void bringToFront();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void storeChoice();
};
