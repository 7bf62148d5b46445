import QtQuick
import Kavnir

// One counter of the session LOG page: a caption over a large number.
Rectangle {
    id: root

    property string caption: ""
    property string value: "0"
    property color valueColor: Theme.text

    implicitHeight: 82
    color: Theme.inputFill
    border.color: Theme.divider
    border.width: 1
    radius: 0

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Text {
            text: root.caption
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: 12.5 * 72 / 96 // Fractional sizes go through points at 96 dpi.
            font.weight: Font.ExtraBold
        }

        Text {
            text: root.value
            color: root.valueColor
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.ExtraBold
        }
    }
}
