import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Kavnir

// The window's own title bar: the name and version, the time-credit button while a
// member is logged in, and the minimise and close buttons. Pressing anywhere else on it
// moves the window.
Rectangle {
    id: root

    required property LauncherController controller

    height: 44
    color: "#08090A"

    // Declared first so that the buttons above it take their own presses.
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
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 14
            color: Theme.panelBorder
        }
        Text {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            text: "REMOTE CLIENT"
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: 11.5 * 72 / 96 // Fractional sizes go through points at 96 dpi.
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.35

            HoverHandler {
                id: captionHover
            }
            ToolTip.visible: captionHover.hovered
            ToolTip.delay: 350
            ToolTip.text: "버전 " + root.controller.versionText
        }
        Text {
            objectName: "caption-app-version"
            anchors.verticalCenter: parent.verticalCenter
            text: root.controller.versionText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pointSize: 10.5 * 72 / 96
            font.weight: Font.ExtraBold
        }
    }

    component WindowButton: Button {
        id: windowButton
        property string glyph
        property color hoverColor: Theme.surface
        width: 48
        height: 44
        padding: 0
        contentItem: Text {
            text: windowButton.glyph
            color: windowButton.enabled ? Theme.text : Theme.textMuted
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.fontFamily
            font.pixelSize: 16
        }
        background: Rectangle {
            color: windowButton.hovered && windowButton.enabled ? windowButton.hoverColor
                                                                : "transparent"
        }
    }

    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Button {
            id: chargeButton
            objectName: "caption-charge-button"
            visible: root.controller.loggedIn
            anchors.verticalCenter: parent.verticalCenter
            height: 25
            leftPadding: 12
            rightPadding: 12
            onClicked: root.controller.openTimeCredit()
            contentItem: Text {
                text: "＋ 시간 충전"
                color: "white"
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                font.pointSize: 10.5 * 72 / 96
                font.weight: Font.Black
            }
            background: Rectangle {
                radius: 3
                border.color: "#E15B64"
                border.width: 1
                gradient: Gradient {
                    GradientStop { position: 0; color: "#B72B35" }
                    GradientStop { position: 1; color: "#592329" }
                }
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        Item {
            visible: chargeButton.visible
            width: 8
            height: 1
        }
        WindowButton {
            glyph: "—"
            Accessible.name: "최소화"
            onClicked: root.Window.window.showMinimized()
        }
        WindowButton {
            objectName: "caption-close-button"
            glyph: "✕"
            hoverColor: "#C42B1C"
            Accessible.name: "닫기"
            enabled: root.controller.closeEnabled
            // The window manager turns this into the close event the controller answers.
            onClicked: root.Window.window.close()
        }
    }
}
