#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The per-user preferences store: the desktop's counters and flags (the
// start counter, the feedback prompt's state, the first-use flag, one flag a
// tip, a client's main-computer address and language). Keys sit at the top
// level, named exactly as the program has always named them ("notpo",
// "fybc" ...). Both entries, the standalone one and the client, share it.
//
// On Linux the store is the file "<config folder>/Cliniveron/Cliniveron.conf";
// tests point the user scope of QSettings::NativeFormat elsewhere with
// QSettings::setPath() before they open it. Each QSettings object belongs to
// the thread that opened it; open one where it is needed.
namespace Preferences {

inline const QString organizationName = QStringLiteral("Cliniveron");
inline const QString applicationName = QStringLiteral("Cliniveron");

std::unique_ptr<QSettings> open();

} // namespace Preferences
