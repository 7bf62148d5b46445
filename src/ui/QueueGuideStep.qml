import QtQuick
import Kavnir

// One step of the queue guide: a bold teal lead line over its explanation.
Column {
    id: root

    property string lead: ""
    property string detail: ""
    property color teal: "#38C7C0"

    spacing: 4

    Rectangle {
        width: parent.width
        height: 1
        color: root.teal
    }
    Text {
        width: parent.width
        text: root.lead
        color: root.teal
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.Bold
    }
    Text {
        width: parent.width
        text: root.detail
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
    }
}
