import QtQuick
import Kavnir

// The update notice: modal, and only its one button closes it; Enter presses it.
ModalDialog {
    id: notice
    required property var updates

    objectName: "update-notice-dialog"
    width: 480
    padding: 28
    shown: updates.noticeOpen
    defaultButton: noticeButton

    Text {
        objectName: "update-notice-title"
        text: notice.updates.noticeTitle
        color: Theme.accent
        bottomPadding: 18
        font.family: Theme.fontFamily
        font.pixelSize: Theme.labelSize
        font.weight: Theme.labelWeight
    }

    Text {
        objectName: "update-notice-text"
        width: parent.width
        text: notice.updates.noticeText
        wrapMode: Text.WordWrap
        bottomPadding: 22
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(Theme.bodyLargeSize)
        lineHeight: Theme.bodyLargeLineHeight
    }

    DialogButtonRow {
        width: parent.width

        trailing: ActionButton {
            id: noticeButton
            objectName: "update-notice-button"
            width: 180
            height: 52
            family: "filled"
            text: notice.updates.noticeButton
            onActivated: notice.updates.closeNotice()
        }
    }
}
