import QtQuick
import Kavnir

// A dialog's title line: an optional icon in the dialog's colour and the title.
Row {
    id: root

    property string title: ""
    property string icon: ""
    property color accent: Theme.accent
    property real titleSize: 20

    spacing: 10

    IconGlyph {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.icon !== ""
        glyph: root.icon
        size: root.titleSize + 2
        color: root.accent
    }
    Text {
        objectName: "dialog-title"
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: root.titleSize
        font.weight: Font.Black
    }
}
