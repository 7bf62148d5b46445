import QtQuick
import Kavnir

// The remote-screen-closed notice's header: its icon, the fixed title, the message of the
// moment and the orbit that shows whether the remote PC's time still flows.
Row {
    id: root

    property string message: ""
    property bool orbitActive: false
    readonly property color amber: Qt.rgba(1.0, 0.667, 0.239, 1)

    objectName: "detached-notice-header"

    Rectangle {
        objectName: "detached-notice-header-icon-box"
        width: 160
        height: 144
        color: "#1E1408"
        border.color: root.amber
        border.width: 2
        IconGlyph {
            anchors.centerIn: parent
            glyph: "▣"
            color: root.amber
            size: 78
        }
    }

    Item { width: 38; height: 1 }

    Column {
        objectName: "detached-notice-header-copy"
        width: root.width - 160 - 38 - 22 - 136
        anchors.verticalCenter: parent.verticalCenter

        Text {
            objectName: "connection-notice-title"
            width: parent.width
            text: "원격 화면만 닫혔습니다."
            color: root.amber
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 32
            font.weight: Font.Black
            font.letterSpacing: -0.8
        }
        Item { width: 1; height: 4 }
        Item {
            objectName: "detached-notice-header-empty-headline"
            width: 1
            height: 10
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "detached-notice-header-message"
            width: parent.width
            text: root.message
            color: Qt.rgba(0.086, 0.945, 0.353, 1)
            wrapMode: Text.WordWrap
            lineHeight: 1.55
            font.family: Theme.fontFamily
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }

    Item { width: 22; height: 1 }

    UsageOrbit {
        anchors.verticalCenter: parent.verticalCenter
        active: root.orbitActive
    }
}
