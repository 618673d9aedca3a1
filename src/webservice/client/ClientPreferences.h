#pragma once

#include <QString>

#include <optional>

struct Settings;

// What a client computer keeps for itself. A client has no settings table:
// the main computer's address and this user's language live in the per-user
// preferences store (Preferences::open()), at the top level, under
//   "clientMainComputerAddress"  the address as typed or found ("192.168.1.20")
//   "clientLanguage"             the value text of a Language ("English", "Arabic")
// Every Settings record received from the main computer gets them put in
// (applyTo), so it never wipes them. The main computer itself does not use
// these keys.
//
// Each call opens the store anew: any thread.
namespace ClientPreferences {

inline const QString mainComputerAddressKey = QStringLiteral("clientMainComputerAddress");
inline const QString languageKey = QStringLiteral("clientLanguage");

// None when nothing (or a blank text) is stored.
std::optional<QString> mainComputerAddress();
std::optional<QString> language();

// Store the value; none or a blank text removes the key.
void storeMainComputerAddress(const std::optional<QString>& address);
void storeLanguage(const std::optional<QString>& language);

// Puts this computer's own values into a record received from the main
// computer:
//   mainComputerAddress: the stored one, else the one of the record held in
//     ApplicationState (found by discovery or typed, not yet stored), else
//     what the record came with;
//   language: the stored one, else what the record came with.
void applyTo(Settings& received);

} // namespace ClientPreferences
