/*
 * Asks for the language and stores it as the window closes, not when OK is clicked: OK merely
 * closes the window, so it shares one path with the title bar's button. storeChoice() then writes
 * the language where this kind of computer keeps it and switches the program's texts last.
 */
#include "userinterface/mainwindow/LanguageSelectDialog.h"

#include "bean/ApplicationState.h"
#include "database/dao/SettingsDAO.h"
#include "database/model/Settings.h"
#include "enumeration/Icon.h"
#include "enumeration/Language.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "utility/Logging.h"
#include "webservice/client/ClientPreferences.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("LanguageSelectDialog");
    return log;
}

} // namespace

LanguageSelectDialog::LanguageSelectDialog() : QDialog(nullptr)
{
    setupUi(this);
    // Grows the form where its contents need more room than the designed size; it never shrinks
    // it.
    resize(size().expandedTo(minimumSizeHint()));
    // Centres by halving the space left over: 400 wide on a screen of 1920 gives x = 760. Without
    // a screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    okButton->setDefault(true);
    okButton->setIcon(value(Icon::OK));
    Utilities::populateComboBox(languageComboBox, Enums::values<Language>());
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
}

void LanguageSelectDialog::bringToFront()
{
    activateWindow();
    raise();
}

void LanguageSelectDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A zero timer fires from the event loop, after the current show event has been handled.
    QTimer::singleShot(0, this, &LanguageSelectDialog::bringToFront);
}

void LanguageSelectDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // An exception must not leave a Qt event handler, so a failed store is logged and the window
    // still closes.
    try {
        storeChoice();
    } catch (...) {
        Logging::error(*logger(), QString(), std::current_exception());
    }
}

void LanguageSelectDialog::storeChoice()
{
    // With nothing selected, neither the stored language nor the texts change.
    const std::optional<Language> language = Utilities::selectedItem<Language>(languageComboBox);
    if (!language)
        return;
    std::shared_ptr<Settings> settings = ApplicationState::settings();
    if (ApplicationState::standaloneMode()) {
        if (!settings)
            throw std::runtime_error("No settings record to store the language in");
        // Here the held record itself is changed and then saved, so it must exist.
        settings->language = value(*language);
        SettingsDAO::instance()->change(*settings);
    } else {
        // A client has no settings of its own before its first login. The
        // held record is replaced whole: other threads may be reading it.
        ClientPreferences::storeLanguage(value(*language));
        auto own = settings ? std::make_shared<Settings>(*settings) : std::make_shared<Settings>();
        own->language = value(*language);
        ApplicationState::settings(own);
    }
    // Comes after the store, so a store that throws leaves the language unswitched.
    ApplicationUtilities::switchLanguage();
}
