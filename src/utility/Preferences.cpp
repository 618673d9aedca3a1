/*
 * Opens the settings store anew on each call and gives the caller sole ownership.
 */
#include "utility/Preferences.h"

namespace Preferences {

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organizationName,
                                       applicationName);
}

} // namespace Preferences
