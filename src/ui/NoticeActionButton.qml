import QtQuick
import Kavnir

// A labelled action button of the notice panels; without an action it fades and shows
// the forbidden pointer.
PressableItem {
    id: root

    property string label: ""
    property string icon: "▶"
    property color baseFill: Theme.panel
    property color hoverFill: Theme.surface
    property color borderColor: Theme.panelBorder
    property color textColor: Theme.text
    property real fontSize: 17
    property int fontWeight: Font.Black
    property bool slidingIcon: false

    readonly property bool stacked: label.indexOf("\n") >= 0

    pointerModel: ButtonPointerState.NoticeAction
    cursorShape: ViewFormat.noticeActionCursor(hasAction)

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 0
        color: ViewFormat.noticeActionFill(root.hovered, root.pressed, root.hasAction,
                                           root.baseFill, root.hoverFill)
        border.width: 2
        border.color: ViewFormat.noticeActionBorder(root.hasAction, root.borderColor)
        Behavior on color {
            ColorAnimation { duration: 200 }
        }
        Behavior on border.color {
            ColorAnimation {
                duration: 110
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }

    // Carries the accessible button so that it reads as disabled without an action,
    // while the pointer area below still shows the forbidden pointer.
    Item {
        id: face
        anchors.fill: parent
        enabled: root.hasAction
        opacity: ViewFormat.noticeActionContentOpacity(root.hasAction)
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Accessible.onPressAction: if (root.hasAction) root.activated()

        Grid {
            anchors.centerIn: parent
            columns: root.stacked ? 1 : 2
            columnSpacing: 9
            rowSpacing: 7
            horizontalItemAlignment: Grid.AlignHCenter
            verticalItemAlignment: Grid.AlignVCenter

            Loader {
                sourceComponent: root.slidingIcon ? slidingGlyph : plainGlyph
            }

            Text {
                objectName: "notice-action-label-" + root.label
                text: root.label
                color: root.textColor
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.25
                font.family: Theme.fontFamily
                font.pointSize: root.fontSize * 72 / 96 // Fractional sizes go through points at 96 dpi.
                font.weight: root.fontWeight
                transform: Translate { y: root.pressed ? 1 : 0 }
            }
        }
    }

    Component {
        id: slidingGlyph
        SlidingIcon {
            icon: root.icon
            color: root.textColor
            size: 22
            sliding: root.hasAction
        }
    }

    Component {
        id: plainGlyph
        IconGlyph {
            glyph: root.icon
            color: root.textColor
            size: 22
        }
    }
}
