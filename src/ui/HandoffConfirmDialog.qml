import QtQuick
import QtQuick.Controls
import Kavnir

// Asks whether to take over here the seat the member uses on another computer. A click
// outside does not close it; only its two buttons answer.
Popup {
    id: dialog

    property bool shown: false
    property string text

    signal answered(bool yes)

    objectName: "handoff-confirm-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 28

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    background: Rectangle {
        color: Theme.panel
        radius: Theme.cornerRadius
        border.width: 1.5
        border.color: Theme.secondaryAccent
    }

    contentItem: Column {
        spacing: 18

        Text {
            objectName: "handoff-confirm-title"
            text: "다른 컴퓨터에서 이어하기"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.displaySmallSize
            font.weight: Theme.displayWeight
        }

        Text {
            objectName: "handoff-confirm-text"
            width: dialog.availableWidth
            text: dialog.text
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            lineHeight: Theme.bodyMediumLineHeight
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(Theme.bodyMediumSize)
        }

        Row {
            anchors.right: parent.right
            spacing: 12

            Rectangle {
                objectName: "handoff-confirm-no-button"
                width: 150
                height: 50
                color: noHover.hovered ? Theme.surface : "transparent"
                border.width: Theme.outlinedButtonBorderWidth
                border.color: noHover.hovered ? Theme.outlinedButtonBorderHovered
                                              : Theme.outlinedButtonBorder

                Text {
                    anchors.centerIn: parent
                    text: "아니오"
                    color: Theme.outlinedButtonText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.labelSize
                    font.weight: Font.Bold
                }
                HoverHandler { id: noHover }
                TapHandler { onTapped: dialog.answered(false) }
            }

            Rectangle {
                objectName: "handoff-confirm-yes-button"
                width: 240
                height: 50
                color: yesHover.hovered ? Theme.accentHovered : Theme.accent

                Text {
                    anchors.centerIn: parent
                    text: "예, 안전하게 이어하기"
                    color: Theme.textOnAccent
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.labelSize
                    font.weight: Theme.labelWeight
                }
                HoverHandler { id: yesHover }
                TapHandler { onTapped: dialog.answered(true) }
            }
        }
    }
}
