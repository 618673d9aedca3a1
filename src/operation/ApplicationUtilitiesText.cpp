#include "operation/ApplicationUtilitiesText.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "utility/UTF8Control.h"

#include <QLocale>

namespace ApplicationUtilities {

void loadText()
{
    // Found before anything is replaced, so a failure leaves both as they were.
    std::shared_ptr<const TextBundle> bundle = UTF8Control::bundle(QStringLiteral("text"), QLocale());
    ApplicationState::textBundle(std::move(bundle));
    Text::initialize();
}

} // namespace ApplicationUtilities
