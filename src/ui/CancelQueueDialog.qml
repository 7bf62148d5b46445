import QtQuick
import Kavnir

// Asks before the member gives up the queue's automatic notice. Anything but the red
// button counts as no: Escape keeps waiting; Enter gives the notice up, as the member
// asked to.
ModalDialog {
    id: root

    signal answered(bool yes)

    property bool answeredYes: false

    width: 480
    frameColor: Theme.error
    frameWidth: 1.5
    cancelButton: keepWaiting
    defaultButton: giveUp
    onOpened: answeredYes = false
    onClosed: answered(answeredYes)

    DialogHeader {
        title: "대기열 자동 알림 취소"
        icon: "⚠"
        accent: Theme.error
        bottomPadding: 16
    }
    Text {
        width: parent.width
        text: "정말로 [대기열 자동 알림]을  취소할까요?"
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        bottomPadding: 24
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    DialogButtonRow {
        width: parent.width

        ActionButton {
            id: keepWaiting
            objectName: "wait-queue-cancel-no-button"
            width: 150
            height: 50
            family: "text"
            text: "계속 대기"
            onActivated: root.close()
        }

        trailing: ActionButton {
            id: giveUp
            objectName: "wait-queue-cancel-yes-button"
            width: 170
            height: 50
            family: "danger"
            text: "알림예약 취소"
            onActivated: {
                root.answeredYes = true
                root.close()
            }
        }
    }
}
