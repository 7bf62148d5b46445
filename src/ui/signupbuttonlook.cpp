/*
 * Chooses the sign-up button's gradient, shadow and label placement from three flags, ranked
 * disabled, pressed, hovered, normal.
 */
#include "ui/signupbuttonlook.h"

#include "ui/viewpalette.h"

namespace kavnir {

namespace {

const QColor normalTop{0xC7, 0xFF, 0x3D};
const QColor normalBottom{0x9E, 0xD6, 0x2A};
const QColor hoverTop{0xD5, 0xFF, 0x70};
const QColor hoverBottom{0xB4, 0xE8, 0x45};
const QColor pressedTop{0x8F, 0xB9, 0x21};
const QColor pressedBottom{0x74, 0x9A, 0x15};

} // namespace

SignUpButtonLook deriveSignUpButtonLook(bool enabled, bool hovered, bool pressed)
{
    SignUpButtonLook look;
    // The early return makes hover and press irrelevant while disabled, and leaves the shadow at
    // its default of false.
    if (!enabled) {
        look.top = palette::mixColor(normalTop, palette::windowBackground, 0.55);
        look.bottom = palette::mixColor(normalBottom, palette::windowBackground, 0.55);
        look.labelOpacity = 0.38;
        return look;
    }
    // Tested before hover, since a button under the mouse is usually hovered while it is pressed.
    if (pressed) {
        look.top = pressedTop;
        look.bottom = pressedBottom;
        look.labelOffset = 1.0;
    } else if (hovered) {
        look.top = hoverTop;
        look.bottom = hoverBottom;
    } else {
        look.top = normalTop;
        look.bottom = normalBottom;
    }
    look.shadow = !pressed;
    return look;
}

} // namespace kavnir
