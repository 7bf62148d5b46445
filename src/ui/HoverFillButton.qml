import QtQuick
import Kavnir

// A large self-drawn button: its fill follows its own hovered and pressed flags, and it
// looks plainly inert while it has no action.
PressableItem {
    id: root

    property color idleFill: Theme.panel
    property color hoverFill: Theme.surface
    property color pressedFill: Theme.inputFill
    property color borderColor: Theme.panelBorder
    property real borderWidth: 1
    property color pressHighlight: "#14FFFFFF"
    property string fillKey: ""
    // How far the content moves down while pressed; members of the family differ.
    property real pressedContentOffset: 0
    property string accessibleName: ""

    readonly property real contentOffset: pressed ? pressedContentOffset : 0
    default property alias content: contentHolder.data

    pointerModel: ButtonPointerState.HoverFill
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: if (root.hasAction) root.activated()

    Rectangle {
        id: fill
        objectName: root.fillKey
        anchors.fill: parent
        radius: 0
        color: ViewFormat.hoverFill(root.hovered, root.pressed, root.idleFill,
                                    root.hoverFill, root.pressedFill)
        border.color: root.borderColor
        border.width: root.borderWidth
        // Out of sight the fill changes at once: some buttons change their look with
        // every heartbeat, and an animation there would keep the renderer drawing what
        // no one sees.
        Behavior on color {
            enabled: root.visible
            ColorAnimation { duration: 200 }
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: root.borderWidth
        color: root.pressHighlight
        visible: root.pressed
    }

    Item {
        id: contentHolder
        anchors.fill: parent
        transform: Translate { y: root.contentOffset }
    }
}
