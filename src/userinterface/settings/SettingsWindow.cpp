/*
 * Hands out one function object, built on the first call and returned by reference, so a
 * replacement lasts.
 */
#include "userinterface/settings/SettingsWindow.h"

#include "userinterface/settings/SettingsDialog.h"

namespace SettingsWindow {

std::function<MyQDialog*()>& factory()
{
    static std::function<MyQDialog*()> make = []() -> MyQDialog* { return MyQDialog::create<SettingsDialog>(); };
    return make;
}

} // namespace SettingsWindow
