import QtQuick
import Kavnir

// The launcher's ordinary button, in one of the shared families (filled, outlined, text,
// danger, warning, info, and the admin console's light pair): a label, an optional icon
// before it and, while busy, a turning ring in the icon's place. Whether it can act
// follows `enabled`, as the toolkit's buttons do.
HoverFillButton {
    id: root

    property string text: ""
    property string icon: ""
    property string family: "outlined"
    property bool busy: false
    property string spinnerKey: ""
    // Overrides of the family's type, where a Part gives a size of its own.
    property real textSize: look.textSize
    property int textWeight: look.textWeight
    property color textColor: look.text

    readonly property var look: ViewFormat.buttonFamilyLook(family, enabled, hovered)

    implicitWidth: Math.max(96, content.implicitWidth + 36)
    implicitHeight: family === "filled" ? Theme.filledButtonMinimumHeight : 44
    hasAction: enabled
    idleFill: look.idleFill
    hoverFill: look.hoverFill
    pressedFill: look.pressedFill
    borderColor: look.border
    borderWidth: look.borderWidth
    pressedContentOffset: 1
    accessibleName: text

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8

        ProgressRing {
            objectName: root.spinnerKey
            anchors.verticalCenter: parent.verticalCenter
            visible: root.busy
            size: Math.round(root.textSize + 3)
            color: root.textColor
        }
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== "" && !root.busy
            glyph: root.icon
            size: root.textSize + 2
            color: root.textColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.textColor
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pointSize: root.textSize * 72 / 96 // Fractional sizes go through points at 96 dpi.
            font.weight: root.textWeight
        }
    }
}
