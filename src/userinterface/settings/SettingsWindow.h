#pragma once

#include <functional>

class MyQDialog;

// The road from the application menu and the connection-problem dialog to
// the settings window: a new SettingsDialog unless a test put another
// factory in. Window thread only.
namespace SettingsWindow {

// Makes a new settings window, not shown, owned by the caller.
std::function<MyQDialog*()>& factory();

} // namespace SettingsWindow
