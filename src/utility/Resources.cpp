#include "utility/Resources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace Resources {

void initialize()
{
    static std::once_flag registered;
    std::call_once(registered, registerResources);
}

} // namespace Resources
