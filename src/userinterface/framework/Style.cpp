/*
 * Formats single style-sheet declarations; the closing semicolon lets several be joined.
 */
#include "userinterface/framework/Style.h"

namespace Style {

QString backgroundColor(const QString& colour)
{
    return QStringLiteral("background-color: %1;").arg(colour);
}

QString color(const QString& colour)
{
    return QStringLiteral("color: %1;").arg(colour);
}

} // namespace Style
