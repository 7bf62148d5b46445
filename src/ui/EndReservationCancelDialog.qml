import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Kavnir

// "종료 예약 해제": asks before the reservation is cancelled. Anything but yes is no.
Popup {
    id: root

    required property EndReservationBinding binding

    objectName: "session-end-reservation-cancel-dialog"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    padding: 0
    closePolicy: Popup.NoAutoClose
    visible: binding.cancelQuestionOpen

    background: Rectangle {
        color: "#0B0D0F"
        border.color: "#FFB84D"
        border.width: 1.5
    }

    contentItem: Column {
        padding: 26
        spacing: 18
        Text {
            text: "종료 예약 해제"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Black
        }
        Text {
            objectName: "session-end-reservation-cancel-question"
            width: 400
            wrapMode: Text.Wrap
            text: root.binding.cancelQuestionText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Row {
            spacing: 12
            HoverFillButton {
                objectName: "session-end-reservation-cancel-no"
                width: 110
                height: 44
                accessibleName: "아니오"
                onActivated: root.binding.answerCancelQuestion(false)
                Text {
                    anchors.centerIn: parent
                    text: "아니오"
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
            HoverFillButton {
                objectName: "session-end-reservation-cancel-yes"
                width: 150
                height: 44
                idleFill: "#7A4A10"
                borderColor: "#FFB84D"
                accessibleName: "예, 예약 해제"
                onActivated: root.binding.answerCancelQuestion(true)
                Text {
                    anchors.centerIn: parent
                    text: "예, 예약 해제"
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Black
                }
            }
        }
    }
}
