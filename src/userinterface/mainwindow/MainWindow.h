#pragma once

#include "userinterface/mainwindow/MainUI.h"

#include <QPointer>

#include <functional>

class MyQDialog;
class QDialog;

// The program's one main window: the menu button and the stack of pages,
// of which the patients page is the one shown. The class holds the single
// instance. Closing the window offers the maker's feedback page when it is
// due and then ends the program with status 0.
//
// Window thread only, the instance included.
class MainWindow : public MainUI {
    Q_OBJECT

public:
    // The instance, built first when there is none.
    static MainWindow* instance();
    // Hides the instance (without its closing steps: no prompt, the program
    // goes on), releases it, and builds, keeps and returns a new one, not
    // shown yet.
    static MainWindow* reloadInstance();
    // The instance or none, without building one.
    static MainWindow* existingInstance();

    // Whether the feedback prompt is due when the window closes; by default
    // ApplicationUtilities::feedbackDialogShouldBeDisplayed(), which asks the
    // maker's web site. Tests put their own answer here.
    static std::function<bool()>& feedbackDecision();

    void initialize() override;

    // Runs the patients page's search and makes that page current.
    void searchPatientActionTriggered();
    // Runs the visit history page's search and makes that page current.
    void examinationHistoryActionTriggered();
    // Fills the settings page afresh and makes it current.
    void settingsActionTriggered();

    // The pages, in the order of the stack after the form's two empty pages;
    // none while the page's window does not exist.
    QPointer<MyQDialog> searchPatientDialog;
    QPointer<MyQDialog> examinationHistoryDialog;
    QPointer<MyQDialog> settingsDialog;
    // The menu the button last opened.
    QPointer<QDialog> menuDialog;

protected:
    MainWindow() = default;
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQMainWindow;

    // Each page's window, built once for this main window.
    MyQDialog* createPatientsPage();
    MyQDialog* createPatientVisitsPage();
    MyQDialog* createSettingsPage();
    // The application menu below the corner, not shown yet.
    QDialog* createMenu(const QPoint& corner);

    void addPage(QPointer<MyQDialog>& slot, MyQDialog* page);
    // Before another page is shown: the settings page, when current, saves.
    void leaveSettingsPage();
    void menuButtonClicked();
    void offerFeedbackWhenDue();
};
