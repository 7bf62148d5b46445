import QtQuick
import Kavnir

// One entry of the sidebar menu. It keeps only a hovered flag; the selected entry is
// the one whose tab the controller shows.
PressableItem {
    id: root

    property string icon: "■"
    property string label: ""
    property bool selected: false

    height: 52
    pointerModel: ButtonPointerState.HoverOnly
    cursorShape: Qt.PointingHandCursor
    Accessible.role: Accessible.PageTab
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        color: root.selected ? "#171C10" : (root.hovered ? Theme.surface : "transparent")
    }

    Rectangle {
        visible: root.selected
        width: 2
        height: parent.height
        color: Theme.accent
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 13

        // A box of one width for every icon, so that every label starts at one line.
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.icon
            size: 23
            color: root.selected ? Theme.accent : Theme.textMuted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.selected ? Theme.text : Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: 18.5 * 72 / 96 // Fractional sizes go through points at 96 dpi.
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.15
        }
    }
}
