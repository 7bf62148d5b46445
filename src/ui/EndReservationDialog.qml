import QtQuick
import Kavnir

// "원격 PC 종료 예약": choose how long from now the seat is switched off, then confirm.
// It shows whatever its binding holds; a tap outside does not close it, Escape cancels
// and Enter goes on, each only as far as the step's own buttons allow.
ModalDialog {
    id: root

    required property EndReservationBinding binding
    readonly property bool confirming: binding.dialogConfirmStep

    objectName: "session-end-reservation-dialog"
    width: 540
    frameColor: Theme.warning
    frameWidth: 2
    surfaceColor: "#0B0D0F"
    shown: binding.dialogOpen
    initialFocus: hoursBox
    cancelButton: confirming ? confirmCancelButton : chooseCancelButton
    defaultButton: confirming ? confirmButton : nextButton

    component Line: Text {
        width: parent ? parent.width : 0
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }

    DialogHeader {
        title: "원격 PC 종료 예약"
        icon: "⏰"
        accent: Theme.warning
        bottomPadding: 18
    }

    Column {
        visible: !root.confirming
        width: parent.width
        spacing: 12

        Line {
            objectName: "session-end-reservation-now"
            text: root.binding.dialogNowText
        }
        Line { text: "● 지금부터 몇 분 후에 자동 종료할까요?" }
        Row {
            spacing: 10
            ThemedSpinBox {
                id: hoursBox
                objectName: "session-end-reservation-hours"
                from: 0
                to: 72
                value: root.binding.dialogHours
                onValueModified: root.binding.chooseHours(value)
                onValueTyped: typed => root.binding.chooseHours(typed)
            }
            Line {
                width: implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                text: "시간"
                color: Theme.text
            }
            ThemedSpinBox {
                objectName: "session-end-reservation-minutes"
                from: 0
                to: 59
                value: root.binding.dialogMinutes
                onValueModified: root.binding.chooseMinutes(value)
                onValueTyped: typed => root.binding.chooseMinutes(typed)
            }
            Line {
                width: implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                text: "분 후"
                color: Theme.text
            }
        }
        Line {
            objectName: "session-end-reservation-preview"
            text: root.binding.dialogPreviewText
            color: root.binding.dialogPreviewValid ? Theme.accent : Theme.error
            bottomPadding: 12
            font.weight: Font.Bold
        }
        DialogButtonRow {
            width: parent.width

            ActionButton {
                id: chooseCancelButton
                objectName: "session-end-reservation-cancel"
                width: 120
                height: 50
                family: "outlined"
                text: "취소"
                onActivated: root.binding.closeDialog(false)
            }

            trailing: ActionButton {
                id: nextButton
                objectName: "session-end-reservation-next"
                width: 190
                height: 50
                family: "warning"
                icon: "⏰"
                text: "종료 예약 걸기"
                enabled: root.binding.dialogPreviewValid
                onActivated: root.binding.showConfirmStep()
            }
        }
    }

    Column {
        visible: root.confirming
        width: parent.width
        spacing: 12

        Line { text: "아래 시각에 원격 PC를 강제 종료하고 접속을 끊습니다." }
        Text {
            objectName: "session-end-reservation-scheduled"
            text: root.binding.dialogScheduledText
            color: Theme.warning
            font.family: Theme.fontFamily
            font.pixelSize: 26
            font.weight: Font.Black
        }
        Line {
            text: "정말 이 시간에 자동 종료하도록 예약하시겠습니까?"
            bottomPadding: 12
        }
        DialogButtonRow {
            width: parent.width

            ActionButton {
                objectName: "session-end-reservation-back"
                width: 150
                height: 50
                family: "outlined"
                icon: "←"
                text: "시간 다시 선택"
                onActivated: root.binding.showChooseStep()
            }
            ActionButton {
                id: confirmCancelButton
                objectName: "session-end-reservation-confirm-cancel"
                width: 100
                height: 50
                family: "outlined"
                text: "취소"
                onActivated: root.binding.closeDialog(false)
            }

            trailing: ActionButton {
                id: confirmButton
                objectName: "session-end-reservation-confirm"
                width: 200
                height: 50
                family: "warning"
                text: "예, 종료 예약 확정"
                onActivated: root.binding.closeDialog(true)
            }
        }
    }
}
