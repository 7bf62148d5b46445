import QtQuick
import QtQuick.Controls
import Kavnir

// The plain program-exit question the close button asks.
Popup {
    id: question
    required property var controller

    objectName: "program-exit-question"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 28
    visible: controller.exitQuestionOpen

    background: Rectangle {
        color: Theme.panel
        radius: Theme.cornerRadius
        border.width: 1
        border.color: Theme.panelBorder
    }

    contentItem: Column {
        spacing: 18

        Text {
            text: "프로그램 종료"
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.labelSize
            font.weight: Theme.labelWeight
        }

        Text {
            text: "프로그램을 정말로 종료할까요?"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(Theme.bodyLargeSize)
            font.weight: Font.Bold
        }

        Row {
            spacing: 12

            Rectangle {
                objectName: "program-exit-no-button"
                width: 180
                height: 52
                color: "transparent"
                border.width: Theme.outlinedButtonBorderWidth
                border.color: noArea.hovered ? Theme.outlinedButtonBorderHovered : Theme.outlinedButtonBorder

                Text {
                    anchors.centerIn: parent
                    text: "아니오"
                    color: Theme.outlinedButtonText
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                HoverHandler { id: noArea }
                TapHandler { onTapped: question.controller.answerExitQuestion(false) }
            }

            Rectangle {
                objectName: "program-exit-yes-button"
                width: 230
                height: 52
                color: yesArea.hovered ? Theme.accentHovered : Theme.accent

                Text {
                    anchors.centerIn: parent
                    text: "예, 종료"
                    color: Theme.textOnAccent
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                HoverHandler { id: yesArea }
                TapHandler { onTapped: question.controller.answerExitQuestion(true) }
            }
        }
    }
}
