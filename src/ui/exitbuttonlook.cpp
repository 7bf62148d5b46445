/*
 * Derives a button's three colours from its style and pointer state. The style picks a base fill
 * and a side line, and the state then shades them.
 */
#include "ui/exitbuttonlook.h"

#include "ui/viewpalette.h"

namespace kavnir {

ExitButtonLook deriveExitButtonLook(ExitButtonStyle style, bool enabled, bool hovered, bool pressed)
{
    const bool red = style == ExitButtonStyle::red;
    const QColor base =
        red ? QColor::fromRgbF(0.46f, 0.16f, 0.19f) : QColor::fromRgbF(0.14f, 0.36f, 0.23f);
    const QColor sideLine =
        red ? QColor::fromRgbF(0.88f, 0.42f, 0.45f) : QColor::fromRgbF(0.37f, 0.68f, 0.46f);
    ExitButtonLook look;
    // Returns before the pointer flags are read, so a button disabled under the pointer shows
    // neither hover nor press.
    if (!enabled) {
        look.fill = palette::mixColor(base, palette::windowBackground, 0.45);
        look.sideLine = palette::mixColor(sideLine, palette::windowBackground, 0.45);
        look.text = QColor::fromRgbF(0.49f, 0.53f, 0.56f);
        return look;
    }
    // Pressed is tested first because a pressed button is usually hovered as well, and the hover
    // shade would otherwise hide the press.
    if (pressed)
        look.fill = palette::mixColor(base, Qt::black, 0.15);
    else if (hovered)
        look.fill = palette::mixColor(base, Qt::white, 0.12);
    else
        look.fill = base;
    look.sideLine = sideLine;
    look.text = Qt::white;
    return look;
}

} // namespace kavnir
