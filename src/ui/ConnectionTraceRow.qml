import QtQuick
import Kavnir

// One step of the connection trace: done, the current one, or still waiting.
Row {
    id: root

    property var row: ({ mark: "1", name: "", status: "wait", word: "WAIT" })

    spacing: 10
    height: 30

    Rectangle {
        width: 24
        height: 24
        anchors.verticalCenter: parent.verticalCenter
        color: root.row.status === "done" ? "#2FBF71" : root.row.status === "now" ? Theme.accent
                                                                                  : Theme.disabledFill
        Text {
            anchors.centerIn: parent
            text: root.row.mark
            color: root.row.status === "wait" ? Theme.textMuted : Theme.textOnAccent
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }
    Text {
        width: 150
        anchors.verticalCenter: parent.verticalCenter
        text: root.row.name
        color: root.row.status === "wait" ? Theme.textMuted : Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: root.row.status === "now" ? Font.Bold : Font.Normal
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.row.word
        color: root.row.status === "now" ? Theme.accent : Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.Black
    }
}
