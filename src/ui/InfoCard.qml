import QtQuick
import Kavnir

// One fact of the lobby's card row: an icon, a small label and its value.
Rectangle {
    id: root

    property string label: ""
    property string value: ""
    property string icon: "■"

    implicitHeight: 76
    height: 76
    color: Theme.inputFill
    border.color: Theme.divider
    border.width: 1
    radius: 0

    // The icon and the label keep their place at the top whether the value takes one
    // line or two.
    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 14
        anchors.topMargin: 14
        spacing: 12

        IconGlyph {
            glyph: root.icon
            color: Theme.accent
            size: 19
        }

        Column {
            width: parent.width - 23 - parent.spacing
            spacing: 4

            Text {
                text: root.label
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Black
                font.letterSpacing: 1.1
            }

            Text {
                width: parent.width
                text: root.value
                color: Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }
}
