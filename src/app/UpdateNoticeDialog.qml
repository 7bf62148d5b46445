import QtQuick
import QtQuick.Controls
import Kavnir

// The update notice: modal, and only its one button closes it. It holds the keyboard
// while open: Enter presses its button, and nothing typed reaches the page behind it.
Popup {
    id: notice
    required property var updates

    objectName: "update-notice-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 28
    visible: updates.noticeOpen

    background: Rectangle {
        color: Theme.panel
        radius: Theme.cornerRadius
        border.width: 1
        border.color: Theme.panelBorder
    }

    contentItem: Column {
        spacing: 18
        focus: true

        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                notice.updates.closeNotice()
            event.accepted = true
        }

        Text {
            objectName: "update-notice-title"
            text: notice.updates.noticeTitle
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.labelSize
            font.weight: Theme.labelWeight
        }

        Text {
            objectName: "update-notice-text"
            width: notice.availableWidth
            text: notice.updates.noticeText
            wrapMode: Text.WordWrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(Theme.bodyLargeSize)
            lineHeight: Theme.bodyLargeLineHeight
        }

        Rectangle {
            objectName: "update-notice-button"
            anchors.right: parent.right
            width: 180
            height: 52
            color: buttonArea.hovered ? Theme.accentHovered : Theme.accent

            Text {
                anchors.centerIn: parent
                text: notice.updates.noticeButton
                color: Theme.textOnAccent
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            HoverHandler { id: buttonArea }
            TapHandler { onTapped: notice.updates.closeNotice() }
        }
    }
}
