import QtQuick
import Kavnir

// A filled exit button in the red (program exit 1) or green (program exit 2) style,
// with its icon and label side by side.
Item {
    id: root

    property bool hasAction: true
    property string exitStyle: "red"
    property string icon: "✖"
    property string label: ""
    property string contentKey: ""
    // The kept-seat lobby's size; the connected screen draws its pair smaller.
    property real labelSize: 16.5
    property real labelLineHeight: 1.32

    readonly property bool hovered: pointer.hovered
    readonly property bool pressed: pointer.pressed
    readonly property var look: ViewFormat.exitButtonLook(exitStyle, hasAction, pointer.hovered,
                                                          pointer.pressed)

    signal activated

    // The interaction states live exactly as long as the button's view.
    ButtonPointerState {
        id: pointer
        hasAction: root.hasAction
        model: ButtonPointerState.HoverFill
    }

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: 0
        color: root.look.fill
        border.width: 1
        border.color: root.look.sideLine
    }

    Item {
        id: face
        anchors.fill: parent
        enabled: root.hasAction
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Accessible.onPressAction: if (root.hasAction) root.activated()

        Row {
            objectName: root.contentKey
            anchors.centerIn: parent
            spacing: 8
            transform: Translate { y: pointer.pressed ? 1 : 0 }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.icon
                color: root.look.text
                font.family: Theme.fontFamily
                font.pixelSize: 21
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                color: root.look.text
                horizontalAlignment: Text.AlignHCenter
                lineHeight: root.labelLineHeight
                font.family: Theme.fontFamily
                font.pointSize: root.labelSize * 72 / 96 // Fractional sizes go through points at the logical 96 dpi.
                font.weight: Font.Bold
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: ViewFormat.hoverFillCursor(root.hasAction)
        onEntered: pointer.pointerEntered()
        onExited: pointer.pointerExited()
        onPressed: pointer.pressStarted()
        onReleased: pointer.pressEnded()
        onCanceled: pointer.pressCanceled()
        onClicked: if (root.hasAction) root.activated()
    }
}
