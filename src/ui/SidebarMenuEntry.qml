import QtQuick
import Kavnir

// One entry of the sidebar menu. It keeps only a hovered flag; the selected entry is
// the one whose tab the controller shows.
Item {
    id: root

    property string icon: "■"
    property string label: ""
    property bool selected: false

    readonly property bool hovered: pointer.hovered

    signal activated

    height: 52
    Accessible.role: Accessible.PageTab
    Accessible.name: label

    ButtonPointerState {
        id: pointer
        model: ButtonPointerState.HoverOnly
    }

    Rectangle {
        anchors.fill: parent
        color: root.selected ? "#171C10" : (pointer.hovered ? Theme.surface : "transparent")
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

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.icon
            color: root.selected ? Theme.accent : Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 23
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

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: pointer.pointerEntered()
        onExited: pointer.pointerExited()
        onClicked: root.activated()
    }
}
