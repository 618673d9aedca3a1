#pragma once

#include <QString>

// The backup password and key-derivation cost of the backup harness and of
// the seed files it is given.
namespace FuzzingBackup {
inline const QString password = QStringLiteral("fuzzing password");
inline constexpr int iterations = 1;
} // namespace FuzzingBackup
