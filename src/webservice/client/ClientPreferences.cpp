/*
 * Keeps a client computer's address and language in the preferences store and lays them over
 * Settings records received from the main computer. Reading and storing both go through one pair
 * of helpers that trim the text and treat a blank one as no value, so callers get either usable
 * text or none.
 */
#include "webservice/client/ClientPreferences.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "utility/Preferences.h"

#include <QSettings>

namespace ClientPreferences {

namespace {

std::optional<QString> read(const QString& key)
{
    const QVariant value = Preferences::open()->value(key);
    if (!value.isValid())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void store(const QString& key, const std::optional<QString>& value)
{
    const std::unique_ptr<QSettings> preferences = Preferences::open();
    if (!value || value->trimmed().isEmpty())
        preferences->remove(key);
    else
        preferences->setValue(key, value->trimmed());
    preferences->sync();
}

} // namespace

std::optional<QString> mainComputerAddress()
{
    return read(mainComputerAddressKey);
}

std::optional<QString> language()
{
    return read(languageKey);
}

void storeMainComputerAddress(const std::optional<QString>& address)
{
    store(mainComputerAddressKey, address);
}

void storeLanguage(const std::optional<QString>& value)
{
    store(languageKey, value);
}

void applyTo(Settings& received)
{
    if (const std::optional<QString> stored = mainComputerAddress()) {
        received.mainComputerAddress = stored;
    } else {
        // Reached only when no address is stored. Without this step, an address just found or
        // typed would be lost to whatever the received record carries.
        const std::shared_ptr<Settings> held = ApplicationState::settings();
        if (held && held->mainComputerAddress && !held->mainComputerAddress->trimmed().isEmpty())
            received.mainComputerAddress = held->mainComputerAddress;
    }
    // Unlike the address, the language does not fall back on the held record.
    if (const std::optional<QString> stored = language())
        received.language = stored;
}

} // namespace ClientPreferences
