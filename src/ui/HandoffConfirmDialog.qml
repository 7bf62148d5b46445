import QtQuick
import Kavnir

// Asks whether to take over here the seat the member uses on another computer. A click
// outside does not close it; Escape answers no and Enter yes, like its two buttons.
ModalDialog {
    id: dialog

    property string text

    signal answered(bool yes)

    objectName: "handoff-confirm-dialog"
    width: 580
    padding: 28
    frameColor: Theme.secondaryAccent
    frameWidth: 1.5
    cancelButton: noButton
    defaultButton: yesButton

    DialogHeader {
        objectName: "handoff-confirm-title"
        title: "다른 컴퓨터에서 이어하기"
        icon: "⇄"
        accent: Theme.secondaryAccent
        titleSize: Theme.displaySmallSize
        bottomPadding: 18
    }

    Text {
        objectName: "handoff-confirm-text"
        width: parent.width
        bottomPadding: 24
        text: dialog.text
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        lineHeight: Theme.bodyMediumLineHeight
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(Theme.bodyMediumSize)
    }

    DialogButtonRow {
        width: parent.width

        ActionButton {
            id: noButton
            objectName: "handoff-confirm-no-button"
            width: 150
            height: 50
            family: "outlined"
            text: "아니오"
            onActivated: dialog.answered(false)
        }

        trailing: ActionButton {
            id: yesButton
            objectName: "handoff-confirm-yes-button"
            width: 240
            height: 50
            family: "filled"
            text: "예, 안전하게 이어하기"
            onActivated: dialog.answered(true)
        }
    }
}
