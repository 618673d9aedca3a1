// The windows by which users reach the program and leave it: the
// application menu, the login, the connection problem and the password
// change.
#include "WindowRegistry.h"

#include "userinterface/client/ChangePasswordDialog.h"
#include "userinterface/client/ConnectionProblemDialog.h"
#include "userinterface/client/LoginDialog.h"
#include "userinterface/mainwindow/MenuDialog.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Below the top right corner of the screen, where the main window's button sits.
QPoint menuCorner()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? QPoint(screen->geometry().width() - 40, 40) : QPoint(800, 40);
}

const WindowRegistration registration{
    {QStringLiteral("MenuDialog"), QString(),
     [] { return MyQDialog::create<MenuDialog>(static_cast<QPushButton*>(nullptr), menuCorner()); }},
    {QStringLiteral("MenuDialog"), QStringLiteral("client"),
     [] { return MyQDialog::create<MenuDialog>(static_cast<QPushButton*>(nullptr), menuCorner()); }, true},
    {QStringLiteral("LoginDialog"), QStringLiteral("client"), [] { return MyQDialog::create<LoginDialog>(); }, true},
    {QStringLiteral("ConnectionProblemDialog"), QStringLiteral("client"),
     [] { return MyQDialog::create<ConnectionProblemDialog>(); }, true},
    {QStringLiteral("ChangePasswordDialog"), QStringLiteral("client"),
     [] { return MyQDialog::create<ChangePasswordDialog>(); }, true},
};

} // namespace
