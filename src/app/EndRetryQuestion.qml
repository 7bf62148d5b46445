import QtQuick
import QtQuick.Controls
import Kavnir

// Asked after an end the service did not confirm: the same end may go out again.
Popup {
    id: question
    required property var controller

    objectName: "end-retry-question"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 28
    visible: controller.sessionEnd.retryQuestionOpen

    background: Rectangle {
        color: Theme.panel
        radius: Theme.cornerRadius
        border.width: 1
        border.color: Theme.panelBorder
    }

    contentItem: Column {
        spacing: 18

        Text {
            text: question.controller.sessionEnd.retryTitle
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.labelSize
            font.weight: Theme.labelWeight
        }

        Text {
            objectName: "end-retry-message"
            text: question.controller.sessionEnd.retryMessage
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(Theme.bodyLargeSize)
            font.weight: Font.Bold
        }

        Row {
            spacing: 12

            Rectangle {
                objectName: "end-retry-no-button"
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
                TapHandler { onTapped: question.controller.sessionEnd.answerRetryQuestion(false) }
            }

            Rectangle {
                objectName: "end-retry-yes-button"
                width: 230
                height: 52
                color: yesArea.hovered ? Theme.accentHovered : Theme.accent

                Text {
                    anchors.centerIn: parent
                    text: question.controller.sessionEnd.retryYesText
                    color: Theme.textOnAccent
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                HoverHandler { id: yesArea }
                TapHandler { onTapped: question.controller.sessionEnd.answerRetryQuestion(true) }
            }
        }
    }
}
