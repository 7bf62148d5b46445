import QtQuick
import Kavnir

// The failure pane's way back to the lobby, and the family look it lends the time-sync
// button: a dark red fill that lightens under the pointer and deepens while pressed.
HoverFillButton {
    id: root

    property string keyPrefix: "connection-failure-lobby"
    property string label: "대기실로 돌아가기"
    property string icon: "←"

    objectName: keyPrefix + "-button"
    fillKey: keyPrefix + "-fill"
    width: 205
    height: 50
    idleFill: "#7A1F27"
    hoverFill: "#9C2C36"
    pressedFill: "#5A141B"
    borderColor: "#F08A92"
    borderWidth: 2
    pressedContentOffset: 1.5
    accessibleName: label

    Row {
        objectName: root.keyPrefix + "-content"
        anchors.centerIn: parent
        spacing: 8
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.icon
            color: "white"
            size: 19
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: "white"
            font.family: Theme.fontFamily
            font.pointSize: 16.5 * 72 / 96
            font.weight: Font.Black
        }
    }
}
