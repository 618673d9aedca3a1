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
class QToolButton;

// The application menu that drops down below the main window's menu button:
// up to three rows of three large buttons. The main computer offers
// Settings, Backup, Restore, About and Exit; a client computer Settings,
// Change Password, About, Logout and Exit. Every command closes the menu
// (Logout hides it) and, but for Logout, unchecks the menu button.
//
// Opened, it gives the focus to its first command; Tab and the arrows move
// between the commands, Return or Space runs one, Escape closes the menu.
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
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MyQDialog;

    void addActionToMenu(QAction* action);
    QAction* addCommand(Icon icon, void (MenuDialog::*slot)());
    void closeMenu();
    // Tab, the arrows, Return and Space reach every command.
    void reachFromTheKeyboard();
    // The button of the command at that position in actionsList, if any.
    QToolButton* commandButton(int position) const;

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
