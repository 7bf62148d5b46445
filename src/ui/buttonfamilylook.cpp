/*
 * Turns a button family, together with whether the button can act and is hovered, into the
 * colours, border and text style it is drawn with. QML's name is first resolved to a family, and
 * deriveButtonFamilyLook then asks familyWithAction for the active look and, without an action,
 * replaces its colours and border with resting ones. Nothing is remembered between calls, so a
 * look has to be derived again whenever one of the inputs changes.
 */
#include "ui/buttonfamilylook.h"

#include "ui/viewpalette.h"

namespace kavnir {

namespace {

const QColor transparent{0, 0, 0, 0};
const QColor surface{0x11, 0x14, 0x16};
const QColor inputFill{0x0B, 0x0D, 0x0F};
const QColor panelBorder{0x3B, 0x42, 0x48};
const QColor divider{0x29, 0x2E, 0x32};
const QColor textSecondary{0xC0, 0xC6, 0xCB};
const QColor textMuted{0x7E, 0x87, 0x8E};
const QColor disabledFill{0x30, 0x34, 0x38};
const QColor blue{0x65, 0xB7, 0xFF};
const QColor lightInk{0x1B, 0x21, 0x27};
const QColor lightLine{0xD5, 0xDA, 0xDF};
const QColor lightBlue{0x2F, 0x6F, 0xEB};

// CSS weights, as QML's Font.Weight takes them.
constexpr int bold = 700;
constexpr int extraBold = 800;

// Shared by the five solid families. Hover mixes the base with white by a fixed 0.16, while each
// caller picks its own pressedShade for the mix with black. The default border has width 0, so a
// family that wants one passes both colour and width.
ButtonFamilyLook filledFamily(const QColor &base, const QColor &text, double pressedShade,
                              const QColor &border = transparent, double borderWidth = 0)
{
    ButtonFamilyLook look;
    look.idleFill = base;
    look.hoverFill = palette::mixColor(base, Qt::white, 0.16);
    look.pressedFill = palette::mixColor(base, Qt::black, pressedShade);
    look.border = border;
    look.borderWidth = borderWidth;
    look.text = text;
    look.textWeight = extraBold;
    return look;
}

// Only the two outlined families read hovered, for their border colour. The fills for all three
// pointer states are returned together, whichever state the button is in.
ButtonFamilyLook familyWithAction(ButtonFamily family, bool hovered)
{
    switch (family) {
    case ButtonFamily::filled: {
        ButtonFamilyLook look = filledFamily(palette::accent, palette::textOnAccent, 0.28);
        // The accent has its own hovered and pressed colours in the palette, and these replace the
        // mixed ones.
        look.hoverFill = palette::accentHovered;
        look.pressedFill = palette::accentPressed;
        return look;
    }
    case ButtonFamily::danger:
        return filledFamily(QColor(0xC9, 0x36, 0x36), Qt::white, 0.18, palette::errorRed, 1);
    case ButtonFamily::warning:
        return filledFamily(QColor(0x7A, 0x4A, 0x10), Qt::white, 0.2, palette::amber, 1.5);
    case ButtonFamily::info:
        return filledFamily(blue, palette::windowBackground, 0.22);
    case ButtonFamily::lightFilled:
        return filledFamily(lightBlue, Qt::white, 0.18);
    case ButtonFamily::lightOutlined: {
        ButtonFamilyLook look;
        look.idleFill = Qt::white;
        look.hoverFill = QColor(0xEE, 0xF1, 0xF4);
        look.pressedFill = QColor(0xE1, 0xE6, 0xEA);
        look.border = hovered ? QColor(0x9A, 0xA3, 0xAB) : lightLine;
        look.borderWidth = 1;
        look.text = lightInk;
        return look;
    }
    case ButtonFamily::text: {
        ButtonFamilyLook look;
        look.idleFill = transparent;
        look.hoverFill = surface;
        look.pressedFill = inputFill;
        look.border = transparent;
        look.text = textSecondary;
        look.textSize = 14.5;
        look.textWeight = bold;
        return look;
    }
    // Outlined leaves the switch and is built below, so a value that matches no case also gets the
    // outlined look.
    case ButtonFamily::outlined:
        break;
    }
    ButtonFamilyLook look;
    look.idleFill = transparent;
    look.hoverFill = surface;
    look.pressedFill = inputFill;
    look.border = hovered ? textSecondary : panelBorder;
    look.borderWidth = 1;
    look.text = palette::text;
    return look;
}

} // namespace

ButtonFamily buttonFamilyNamed(const QString &name)
{
    // Built once, on the first call. The comparison is case-sensitive, so "Filled" is not found
    // and ends up as outlined.
    static const QList<std::pair<QString, ButtonFamily>> names{
        {u"filled"_qs, ButtonFamily::filled},
        {u"outlined"_qs, ButtonFamily::outlined},
        {u"text"_qs, ButtonFamily::text},
        {u"danger"_qs, ButtonFamily::danger},
        {u"warning"_qs, ButtonFamily::warning},
        {u"info"_qs, ButtonFamily::info},
        {u"lightFilled"_qs, ButtonFamily::lightFilled},
        {u"lightOutlined"_qs, ButtonFamily::lightOutlined},
    };
    for (const auto &[known, family] : names) {
        if (known == name)
            return family;
    }
    return ButtonFamily::outlined;
}

ButtonFamilyLook deriveButtonFamilyLook(ButtonFamily family, bool hasAction, bool hovered)
{
    // The family's text size and weight survive the changes below, so a label keeps its size when
    // the button loses its action: the text family stays at 14.5.
    ButtonFamilyLook look = familyWithAction(family, hovered && hasAction);
    if (hasAction)
        return look;
    const bool light = family == ButtonFamily::lightFilled || family == ButtonFamily::lightOutlined;
    const bool bare = family == ButtonFamily::text;
    // One colour fills all three states, so hovering or pressing changes nothing on a button
    // without an action. Light families rest on light grey, text stays transparent and the others
    // share the dark fill.
    const QColor rest = light ? QColor(0xE9, 0xEC, 0xEF) : bare ? transparent : disabledFill;
    look.idleFill = rest;
    look.hoverFill = rest;
    look.pressedFill = rest;
    look.border = bare ? transparent : light ? lightLine : divider;
    // A width of 1 applies even to families that otherwise differ: filled goes from 0 to 1 and
    // warning from 1.5 to 1.
    look.borderWidth = bare ? 0 : 1;
    look.text = light ? QColor(0x9A, 0xA3, 0xAB) : textMuted;
    return look;
}

} // namespace kavnir
