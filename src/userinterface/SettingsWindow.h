#pragma once

#include <functional>

class MyQDialog;

// The road from the application menu and the connection-problem dialog to
// the settings window. The settings window fills the factory in where it is
// built; until then none is made and the menu's Settings row only closes the
// menu. Window thread only.
namespace SettingsWindow {

// Makes a new settings window, not shown, owned by the caller; none when
// the program has no settings window.
std::function<MyQDialog*()>& factory();

} // namespace SettingsWindow
