/*
 * Blends two colours channel by channel in floating point, so that rounding to a stored colour
 * happens once, at the end.
 */
#include "ui/viewpalette.h"

#include <algorithm>

namespace kavnir::palette {

QColor mixColor(const QColor &from, const QColor &to, double amount)
{
    const double t = std::clamp(amount, 0.0, 1.0);
    const auto channel = [t](double a, double b) {
        // From 0.2 to 0.6 with t 0.25 gives 0.2 + 0.4 * 0.25 = 0.3.
        return a + (b - a) * t;
    };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())),
                            static_cast<float>(channel(from.alphaF(), to.alphaF())));
}

} // namespace kavnir::palette
