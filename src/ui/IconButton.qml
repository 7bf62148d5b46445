import QtQuick
import Kavnir

// A small square button that shows only an icon, with its meaning in a tooltip: the
// window's own buttons, the close box of a full-window page, the password eye.
HoverFillButton {
    id: root

    property string icon: ""
    property real iconSize: 16
    property color iconColor: Theme.text
    property string toolTip: ""
    property color hoverTint: Theme.surface

    width: 36
    height: 36
    idleFill: "transparent"
    hoverFill: hoverTint
    pressedFill: Theme.inputFill
    borderWidth: 0
    borderColor: "transparent"
    accessibleName: toolTip

    IconGlyph {
        anchors.centerIn: parent
        glyph: root.icon
        size: root.iconSize
        color: root.hasAction ? root.iconColor : Theme.textMuted
    }

    ThemedToolTip {
        visible: root.toolTip !== "" && root.hovered
        text: root.toolTip
    }
}
