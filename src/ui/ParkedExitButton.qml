import QtQuick
import Kavnir

// A filled exit button in the red (program exit 1) or green (program exit 2) style,
// with its icon and label side by side.
PressableItem {
    id: root

    property string exitStyle: "red"
    property string icon: "⏻"
    property string label: ""
    property string contentKey: ""
    // The kept-seat lobby's size; the connected screen draws its pair smaller.
    property real labelSize: 16.5
    property real labelLineHeight: 1.32

    readonly property var look: ViewFormat.exitButtonLook(exitStyle, hasAction, hovered, pressed)

    // The interaction states live exactly as long as the button's view.
    pointerModel: ButtonPointerState.HoverFill

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: 0
        color: root.look.fill
        border.width: 1
        border.color: root.look.sideLine
    }

    Item {
        id: face
        anchors.fill: parent
        enabled: root.hasAction
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Accessible.onPressAction: if (root.hasAction) root.activated()

        Row {
            objectName: root.contentKey
            anchors.centerIn: parent
            spacing: 8
            transform: Translate { y: root.pressed ? 1 : 0 }

            IconGlyph {
                anchors.verticalCenter: parent.verticalCenter
                glyph: root.icon
                color: root.look.text
                size: 21
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                color: root.look.text
                horizontalAlignment: Text.AlignHCenter
                lineHeight: root.labelLineHeight
                font.family: Theme.fontFamily
                font.pointSize: root.labelSize * 72 / 96 // Fractional sizes go through points at the logical 96 dpi.
                font.weight: Font.Bold
            }
        }
    }
}
