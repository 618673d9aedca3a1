#pragma once

#include "enumeration/Icon.h"
#include "userinterface/mainwindow/MenuUI.h"

#include <QList>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAction;
class QPushButton;
class QToolBar;

// The application menu that drops down below the main window's menu button:
// up to three rows of three large buttons. The main computer offers
// Settings, Backup, Restore, About and Exit; a client computer Settings,
// Change Password, About, Logout and Exit. Every command closes the menu
// (Logout hides it) and, but for Logout, unchecks the menu button.
//
// Not modal; the main window makes a new one each time its button is
// checked, shows it and closes it when the button is unchecked. It deletes
// itself when closed. Window thread only.
class MenuDialog : public MenuUI {
    Q_OBJECT

public:
    // The folder of the restore's safety copy, ending in "/" (or empty); by
    // default ApplicationState::programLocation(). Tests put their own.
    static std::function<QString()>& programFolder();
    // "<programFolder>data-backup.cvbackup", made absolute.
    static QString safetyCopyPath();

    void initialize() override;

protected:
    MenuDialog(QPushButton* menuButton, const QPoint& anchorPoint);
    void retranslateUi() override;
    void showEvent(QShowEvent* event) override;

private:
    friend class MyQDialog;

    void addActionToMenu(QAction* action);
    QAction* addCommand(Icon icon, void (MenuDialog::*slot)());
    void closeMenu();

private slots:
    void settingsActionTriggered();
    void editPasswordActionTriggered();
    void backupActionTriggered();
    void restoreActionTriggered();
    void aboutActionTriggered();
    void logoutActionTriggered();
    void exitActionTriggered();

private:
    void restoreFrom(const QString& chosenFile, const QString& safetyCopy);
    void reloadAfterRestore();

    QList<QToolBar*> toolBarsList;
    QList<QAction*> actionsList;
    QPointer<QPushButton> menuButton;
    QPoint anchorPoint;

    QAction* settingsAction = nullptr;
    QAction* changePasswordAction = nullptr;
    QAction* backupAction = nullptr;
    QAction* restoreAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* logoutAction = nullptr;
    QAction* exitAction = nullptr;
};
