#pragma once

#include <QString>

// Style-sheet fragments for colouring a widget at run time.
namespace Style {

// "background-color: <colour>;"
QString backgroundColor(const QString& colour);
// "color: <colour>;"
QString color(const QString& colour);

} // namespace Style
