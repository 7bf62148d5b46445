import QtQuick
import Kavnir

// "종료 예약 해제": asks before the reservation is cancelled. Anything but yes is no;
// Escape answers no, Enter yes.
ModalDialog {
    id: root

    required property EndReservationBinding binding

    objectName: "session-end-reservation-cancel-dialog"
    width: 480
    frameColor: Theme.warning
    frameWidth: 1.5
    cancelButton: noButton
    defaultButton: yesButton
    shown: binding.cancelQuestionOpen

    DialogHeader {
        title: "종료 예약 해제"
        icon: "⏰"
        accent: Theme.warning
        bottomPadding: 16
    }
    Text {
        objectName: "session-end-reservation-cancel-question"
        width: parent.width
        wrapMode: Text.Wrap
        bottomPadding: 24
        text: root.binding.cancelQuestionText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    DialogButtonRow {
        width: parent.width

        ActionButton {
            id: noButton
            objectName: "session-end-reservation-cancel-no"
            width: 130
            height: 50
            family: "outlined"
            text: "아니오"
            onActivated: root.binding.answerCancelQuestion(false)
        }

        trailing: ActionButton {
            id: yesButton
            objectName: "session-end-reservation-cancel-yes"
            width: 170
            height: 50
            family: "warning"
            text: "예, 예약 해제"
            onActivated: root.binding.answerCancelQuestion(true)
        }
    }
}
