/*
 * Computes the body-mass index by converting the weight to kilograms and the height to metres,
 * then dividing the first by the square of the second. Units come in as value texts and are
 * matched to their enumerations; a text that matches none leaves the starting value of -1 in
 * place.
 */
#include "enumeration/BodyMassIndex.h"

#include "enumeration/HeightUnit.h"
#include "enumeration/WeightUnit.h"

namespace ApplicationUtilities {

std::optional<double> calculateBMI(const std::optional<qint32>& weight, const std::optional<QString>& weightUnit,
                                   const std::optional<double>& height, const std::optional<QString>& heightUnit)
{
    // All four arguments are needed, and the dereferences below rely on this test.
    if (!weight || !weightUnit || !height || !heightUnit)
        return std::nullopt;
    // Stays -1 when the unit text is unknown, which makes the result negative for any height other
    // than 0: with 2 metres it is -1 / 4 = -0.25.
    double kilograms = -1;
    if (const std::optional<WeightUnit> unit = Enums::fromValue<WeightUnit>(*weightUnit)) {
        switch (*unit) {
        case WeightUnit::KILOGRAM:
            kilograms = *weight;
            break;
        case WeightUnit::POUND:
            // Pounds to kilograms by the exact definition of the pound: 154 pounds become about
            // 69.85 kilograms.
            kilograms = *weight * 0.45359237;
            break;
        }
    }
    // Also -1 for an unknown unit, but squaring turns it into 1, so the result is then the weight
    // in kilograms: 70 kilograms give 70.
    double metres = -1;
    if (const std::optional<HeightUnit> unit = Enums::fromValue<HeightUnit>(*heightUnit)) {
        switch (*unit) {
        case HeightUnit::CENTIMETER:
            // 175 centimetres become 1.75 metres.
            metres = *height * 0.01;
            break;
        case HeightUnit::METER:
            metres = *height;
            break;
        case HeightUnit::INCH:
            // One inch is exactly 0.0254 metres, so 70 inches become 1.778 metres.
            metres = *height * 0.0254;
            break;
        case HeightUnit::FEET:
            // One foot is exactly 0.3048 metres. The height is a single decimal number of feet, so
            // five feet six inches is 5.5, not 5.6.
            metres = *height * 0.3048;
            break;
        }
    }
    // For example, 70 kilograms and 1.75 metres give 70 / 3.0625, about 22.86. The division is in
    // floating point, so a height of 0 raises no exception; a weight of 0 together with it gives
    // NaN rather than infinity.
    return kilograms / (metres * metres);
}

} // namespace ApplicationUtilities
