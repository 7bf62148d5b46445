import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Kavnir

// "원격 PC 종료 예약": choose how long from now the seat is switched off, then confirm.
// It shows whatever its binding holds; a tap outside does not close it.
Popup {
    id: root

    required property EndReservationBinding binding

    objectName: "session-end-reservation-dialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    padding: 0
    closePolicy: Popup.NoAutoClose
    visible: binding.dialogOpen

    background: Rectangle {
        color: "#0B0D0F"
        border.color: "#FFB84D"
        border.width: 2
    }

    component DialogButton: HoverFillButton {
        id: button
        property string label: ""
        property color labelColor: Theme.text
        height: 44
        width: Math.max(110, buttonLabel.implicitWidth + 28)
        accessibleName: label
        Text {
            id: buttonLabel
            anchors.centerIn: parent
            text: button.label
            color: button.hasAction ? button.labelColor : Theme.disabledText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }

    contentItem: Column {
        padding: 24
        spacing: 14

        Text {
            text: "⏰  원격 PC 종료 예약"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Black
        }

        Column {
            visible: !root.binding.dialogConfirmStep
            spacing: 12
            Text {
                objectName: "session-end-reservation-now"
                text: root.binding.dialogNowText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Text {
                text: "● 지금부터 몇 분 후에 자동 종료할까요?"
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Row {
                spacing: 8
                SpinBox {
                    objectName: "session-end-reservation-hours"
                    from: 0
                    to: 72
                    value: root.binding.dialogHours
                    editable: true
                    onValueModified: root.binding.chooseHours(value)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "시간"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                SpinBox {
                    objectName: "session-end-reservation-minutes"
                    from: 0
                    to: 59
                    value: root.binding.dialogMinutes
                    editable: true
                    onValueModified: root.binding.chooseMinutes(value)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "분 후"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
            }
            Text {
                objectName: "session-end-reservation-preview"
                text: root.binding.dialogPreviewText
                color: root.binding.dialogPreviewValid ? "#FFB84D" : "#FF5454"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Row {
                spacing: 10
                DialogButton {
                    objectName: "session-end-reservation-cancel"
                    label: "취소"
                    onActivated: root.binding.closeDialog(false)
                }
                DialogButton {
                    objectName: "session-end-reservation-next"
                    label: "종료 예약 걸기"
                    labelColor: "#FFB84D"
                    hasAction: root.binding.dialogPreviewValid
                    onActivated: root.binding.showConfirmStep()
                }
            }
        }

        Column {
            visible: root.binding.dialogConfirmStep
            spacing: 12
            Text {
                text: "아래 시각에 원격 PC를 강제 종료하고 접속을 끊습니다."
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Text {
                objectName: "session-end-reservation-scheduled"
                text: root.binding.dialogScheduledText
                color: "#FFB84D"
                font.family: Theme.fontFamily
                font.pixelSize: 26
                font.weight: Font.Black
            }
            Text {
                text: "정말 이 시간에 자동 종료하도록 예약하시겠습니까?"
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Row {
                spacing: 10
                DialogButton {
                    objectName: "session-end-reservation-back"
                    label: "시간 다시 선택"
                    onActivated: root.binding.showChooseStep()
                }
                DialogButton {
                    objectName: "session-end-reservation-confirm-cancel"
                    label: "취소"
                    onActivated: root.binding.closeDialog(false)
                }
                DialogButton {
                    objectName: "session-end-reservation-confirm"
                    label: "예, 종료 예약 확정"
                    labelColor: "#FFB84D"
                    onActivated: root.binding.closeDialog(true)
                }
            }
        }
    }
}
