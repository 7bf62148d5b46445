import QtQuick
import Kavnir

// What every self-drawn button shares: its hovered and pressed flags, its pointer, and
// the keyboard. Tab reaches it while it can act, its frame shows where the keyboard is,
// and Enter or Space press it as a click does.
Item {
    id: root

    property bool hasAction: true
    // The pointer over the button: the hand while it can act unless the family says
    // otherwise.
    property int cursorShape: ViewFormat.hoverFillCursor(hasAction)
    property alias pointerModel: pointer.model
    property alias dropsFlagsWithoutAction: pointer.dropsFlagsWithoutAction

    readonly property bool hovered: pointer.hovered
    readonly property bool pressed: pointer.pressed

    signal activated

    activeFocusOnTab: hasAction
    Keys.onPressed: event => {
        if (root.hasAction && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                               || event.key === Qt.Key_Space) && !event.isAutoRepeat) {
            event.accepted = true
            root.activated()
        }
    }

    ButtonPointerState {
        id: pointer
        hasAction: root.hasAction
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.cursorShape
        onEntered: pointer.pointerEntered()
        onExited: pointer.pointerExited()
        onPressed: pointer.pressStarted()
        onReleased: pointer.pressEnded()
        onCanceled: pointer.pressCanceled()
        onClicked: if (root.hasAction) root.activated()
    }

    FocusFrame {}
}
