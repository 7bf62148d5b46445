import QtQuick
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
            ThemedToolTip {
                objectName: "caption-version-tooltip"
                visible: captionHover.hovered
                text: "버전 " + root.controller.versionText
            }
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

    component WindowButton: IconButton {
        width: 48
        height: 44
        iconSize: 15
    }

    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        PressableItem {
            id: chargeButton
            objectName: "caption-charge-button"
            visible: root.controller.loggedIn
            anchors.verticalCenter: parent.verticalCenter
            width: chargeLabel.implicitWidth + 24
            height: 25
            Accessible.role: Accessible.Button
            Accessible.name: chargeLabel.text
            onActivated: root.controller.openTimeCredit()

            Rectangle {
                anchors.fill: parent
                radius: 3
                border.color: "#E15B64"
                border.width: 1
                gradient: Gradient {
                    GradientStop { position: 0; color: chargeButton.pressed ? "#9A2430" : chargeButton.hovered ? "#CC3842" : "#B72B35" }
                    GradientStop { position: 1; color: "#592329" }
                }
            }
            Text {
                id: chargeLabel
                anchors.centerIn: parent
                text: "＋ 시간 충전"
                color: "white"
                font.family: Theme.fontFamily
                font.pointSize: 10.5 * 72 / 96
                font.weight: Font.Black
            }
        }
        Item {
            visible: chargeButton.visible
            width: 8
            height: 1
        }
        WindowButton {
            objectName: "caption-minimise-button"
            icon: "—"
            toolTip: "최소화"
            onActivated: root.Window.window.showMinimized()
        }
        WindowButton {
            objectName: "caption-close-button"
            icon: "✕"
            hoverTint: "#C42B1C"
            toolTip: "닫기"
            hasAction: root.controller.closeEnabled
            // The window manager turns this into the close event the controller answers.
            onActivated: root.Window.window.close()
        }
    }
}
