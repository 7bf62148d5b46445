import QtQuick
import QtQuick.Window
import Kavnir

// The caption bar of a full-window page: the name, the page's own caption and a button
// at the right. Pressing anywhere else on it moves the window, as the title bar does.
Rectangle {
    id: root

    property string caption: ""
    default property alias trailing: trailingHolder.data

    height: 44
    color: "#08090A"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: {
            const window = root.Window.window
            if (window && window.visibility !== Window.FullScreen)
                window.startSystemMove()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            color: Theme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "KAVNIR"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Black
            font.letterSpacing: 2.3
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.caption
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: 11.5 * 72 / 96
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.35
        }
    }

    // The page's own button at the right end, clear of the window's edge.
    Row {
        id: trailingHolder
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
