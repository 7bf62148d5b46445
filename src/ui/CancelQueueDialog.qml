import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Kavnir

// Asks before the member gives up the queue's automatic notice. Anything but the red
// button counts as no.
Popup {
    id: root

    signal answered(bool yes)

    property bool answeredYes: false

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onOpened: answeredYes = false
    onClosed: answered(answeredYes)

    background: Rectangle {
        color: "#0B0D0F"
        border.color: Theme.error
        border.width: 1.5
    }

    contentItem: Column {
        padding: 26
        spacing: 18

        Text {
            text: "대기열 자동 알림 취소"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Black
        }
        Text {
            text: "정말로 [대기열 자동 알림]을  취소할까요?"
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Row {
            spacing: 12
            anchors.right: parent.right
            anchors.rightMargin: 26

            Button {
                id: keepWaiting
                objectName: "wait-queue-cancel-no-button"
                flat: true
                text: "계속 대기"
                onClicked: root.close()
                contentItem: Text {
                    text: keepWaiting.text
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 110
                    implicitHeight: 44
                    color: keepWaiting.hovered ? Theme.surface : "transparent"
                }
            }
            Button {
                id: cancelNotice
                objectName: "wait-queue-cancel-yes-button"
                text: "알림예약 취소"
                onClicked: {
                    root.answeredYes = true
                    root.close()
                }
                contentItem: Text {
                    text: cancelNotice.text
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Black
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 150
                    implicitHeight: 44
                    color: cancelNotice.down ? "#B02E2E" : (cancelNotice.hovered ? "#E04848" : "#C93636")
                }
            }
        }
    }
}
