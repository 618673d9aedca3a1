#include "userinterface/SettingsWindow.h"

namespace SettingsWindow {

std::function<MyQDialog*()>& factory()
{
    static std::function<MyQDialog*()> make = [] { return static_cast<MyQDialog*>(nullptr); };
    return make;
}

} // namespace SettingsWindow
