/*
 * Keeps the settings window factory in a function-local static, made on the first call and
 * replaceable through the returned reference.
 */
#include "userinterface/SettingsWindow.h"

#include "userinterface/SettingsDialog.h"

namespace SettingsWindow {

std::function<MyQDialog*()>& factory()
{
    static std::function<MyQDialog*()> make = []() -> MyQDialog* { return MyQDialog::create<SettingsDialog>(); };
    return make;
}

} // namespace SettingsWindow
