// The windows of the window framework: about.
#include "WindowRegistry.h"

#include "userinterface/AboutDialog.h"

namespace {

const WindowRegistration registration{
    {QStringLiteral("AboutDialog"), QString(), [] { return MyQDialog::create<AboutDialog>(); }},
};

} // namespace
