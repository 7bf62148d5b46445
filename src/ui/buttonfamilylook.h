#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The families of the launcher's ordinary buttons. Every page and dialog picks one of
// these rather than colouring its own, so that one kind of answer looks the same
// everywhere.
enum class ButtonFamily
{
    filled,      // the accent: the main answer of a page or dialog
    outlined,    // a quiet answer beside it: no, cancel, back
    text,        // a link-like action inside a panel
    danger,      // red: giving something up
    warning,     // amber: changing a reservation of the seat
    info,        // blue: leaving the launcher for the web
    lightFilled, // the admin console's own light scheme
    lightOutlined,
};

struct ButtonFamilyLook
{
    Q_GADGET
    QML_VALUE_TYPE(buttonFamilyLook)
    Q_PROPERTY(QColor idleFill MEMBER idleFill)
    Q_PROPERTY(QColor hoverFill MEMBER hoverFill)
    Q_PROPERTY(QColor pressedFill MEMBER pressedFill)
    Q_PROPERTY(QColor border MEMBER border)
    Q_PROPERTY(double borderWidth MEMBER borderWidth)
    Q_PROPERTY(QColor text MEMBER text)
    Q_PROPERTY(double textSize MEMBER textSize)
    Q_PROPERTY(int textWeight MEMBER textWeight)

public:
    QColor idleFill;
    QColor hoverFill;
    QColor pressedFill;
    QColor border;
    double borderWidth = 0;
    QColor text;
    double textSize = 15;
    int textWeight = 700;
};

// The family of a name as the QML gives it; an unknown name is the outlined family.
ButtonFamily buttonFamilyNamed(const QString &name);

// Without an action every family rests on the same dark fill with muted text, so that a
// button that cannot act never looks like one that can.
ButtonFamilyLook deriveButtonFamilyLook(ButtonFamily family, bool hasAction, bool hovered);

} // namespace kavnir
