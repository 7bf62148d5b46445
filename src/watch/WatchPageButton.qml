import QtQuick
import Kavnir

// A compact outlined button of the spectating page, built on the shared hover button.
HoverFillButton {
    id: root

    property string text: ""

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight
    accessibleName: text
    idleFill: "transparent"

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.hasAction ? Theme.text : Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Bold
    }
}
