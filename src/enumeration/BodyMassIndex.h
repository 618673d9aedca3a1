#pragma once

#include <QString>

#include <optional>

namespace ApplicationUtilities {

// The body-mass index in kg/m², unrounded, from the weight and the value text
// of its WeightUnit and the height and the value text of its HeightUnit
// (exact, case-sensitive). An unknown weight unit counts the weight as -1,
// an unknown height unit the height as -1; a height of 0 gives infinity.
// None when any argument is none. The visit report calls it by name.
std::optional<double> calculateBMI(const std::optional<qint32>& weight, const std::optional<QString>& weightUnit,
                                   const std::optional<double>& height, const std::optional<QString>& heightUnit);

} // namespace ApplicationUtilities
