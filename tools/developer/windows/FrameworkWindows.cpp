// The windows of the window framework: the main window, the first-start
// language choice and about.
#include "WindowRegistry.h"

#include "userinterface/mainwindow/AboutDialog.h"
#include "userinterface/mainwindow/LanguageSelectDialog.h"
#include "userinterface/mainwindow/MainWindow.h"

namespace {

const WindowRegistration registration{
    {QStringLiteral("AboutDialog"), QString(), [] { return MyQDialog::create<AboutDialog>(); }},
    {QStringLiteral("LanguageSelectDialog"), QString(), [] { return new LanguageSelectDialog(); }},
    {QStringLiteral("MainWindow"), QString(), [] { return MainWindow::reloadInstance(); }},
    {QStringLiteral("MainWindow"), QStringLiteral("client"), [] { return MainWindow::reloadInstance(); }, true},
};

} // namespace
