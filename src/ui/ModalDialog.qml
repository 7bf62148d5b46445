import QtQuick
import QtQuick.Controls
import Kavnir

// The one frame of every modal dialog: it dims the window behind it, keeps the keyboard
// inside itself while it is open (Tab goes round its own controls only), answers Escape
// with its cancel button and Enter with its default button, and follows `shown` when its
// owner drives it by state. What it asks and how it is coloured is the dialog's own.
Popup {
    id: dialog

    // Drives the dialog from its owner's state; a dialog opened by open() leaves it alone.
    property bool shown: false
    // The buttons that Escape and Enter press; none means the key does nothing. A key
    // presses a button only while that button can act.
    property Item cancelButton: null
    property Item defaultButton: null
    // A message without answers: Escape and Enter only close it.
    property bool dismissible: false
    // The control that takes the keyboard when the dialog opens; else the dialog itself.
    property Item initialFocus: null
    property color surfaceColor: Theme.panel
    property color frameColor: Theme.panelBorder
    property real frameWidth: Theme.panelBorderWidth
    default property alias content: body.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 26

    // Where the keyboard was before the dialog took it; it goes back there afterwards, so
    // that a member typing in a field goes on typing in it.
    property Item focusBefore: null

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onAboutToShow: focusBefore = parent ? parent.Window.activeFocusItem : null
    onOpened: (initialFocus && initialFocus.visible ? initialFocus : keys).forceActiveFocus()
    onClosed: {
        const before = focusBefore
        focusBefore = null
        if (before && before.visible && before.enabled)
            before.forceActiveFocus()
    }

    function pressIfLive(button) {
        if (button && button.visible && button.hasAction !== false && button.enabled) {
            button.activated()
            return true
        }
        return false
    }

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    background: Rectangle {
        color: dialog.surfaceColor
        radius: 0
        border.width: dialog.frameWidth
        border.color: dialog.frameColor
    }

    contentItem: FocusScope {
        id: keys
        implicitWidth: body.implicitWidth
        implicitHeight: body.implicitHeight

        Keys.onEscapePressed: event => {
            event.accepted = true
            if (dialog.dismissible)
                dialog.close()
            else
                dialog.pressIfLive(dialog.cancelButton)
        }
        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                return
            event.accepted = true
            if (dialog.dismissible)
                dialog.close()
            else
                dialog.pressIfLive(dialog.defaultButton)
        }

        Column {
            id: body
            width: parent.width
        }
    }
}
