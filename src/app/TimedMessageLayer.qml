import QtQml
import QtQuick
import QtQuick.Controls
import Kavnir

// Timed messages: modal, closed by a click outside, by Escape or Enter, or when their
// time is up.
Instantiator {
    id: layer
    required property var notifier
    // The item whose window the dialogs open over.
    required property Item host

    model: layer.notifier.timedMessages

    delegate: ModalDialog {
        id: dialog
        required property int noteId
        required property string title
        required property var lines

        objectName: "timed-message"
        parent: layer.host.Overlay.overlay
        closePolicy: Popup.CloseOnPressOutside
        dismissible: true
        padding: 24

        Text {
            objectName: "timed-message-title"
            text: dialog.title
            color: Theme.accent
            bottomPadding: 10
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }

        Repeater {
            model: dialog.lines
            Text {
                required property string modelData
                text: modelData
                topPadding: 2
                bottomPadding: 2
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
                lineHeight: 1.4
            }
        }

        Component.onCompleted: open()
        onOpened: layer.notifier.timedMessageShown(noteId)
        onClosed: layer.notifier.closeTimedMessage(noteId)
    }
}
