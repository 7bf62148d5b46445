import QtQuick
import Kavnir

// A check box in the theme with its label: the box is accent with a dark check mark when
// ticked, dark with a thin border otherwise. A press on the box or the label asks to
// toggle; the flag itself lives with whoever wires it.
PressableItem {
    id: root

    property bool checked: false
    property string text: ""
    property color textColor: Theme.textSecondary
    property real textSize: 13
    property real boxSize: 18

    signal toggled

    implicitWidth: box.width + 8 + label.implicitWidth
    implicitHeight: Math.max(box.height, label.implicitHeight)
    pointerModel: ButtonPointerState.HoverFill
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked
    Accessible.onToggleAction: if (root.hasAction) root.toggled()
    onActivated: toggled()

    Rectangle {
        id: box
        objectName: root.objectName !== "" ? root.objectName + "-box" : ""
        anchors.verticalCenter: parent.verticalCenter
        width: root.boxSize
        height: root.boxSize
        radius: 0
        color: root.checked ? (root.hasAction ? Theme.checkBoxTicked : Theme.disabledFill)
                            : Theme.checkBoxUnticked
        border.width: Theme.checkBoxBorderWidth
        border.color: root.checked ? color
                    : root.hovered && root.hasAction ? Theme.textSecondary : Theme.checkBoxBorder

        IconGlyph {
            objectName: root.objectName !== "" ? root.objectName + "-mark" : ""
            anchors.centerIn: parent
            visible: root.checked
            glyph: "✓"
            size: root.boxSize - 4
            color: Theme.checkMark
            font.weight: Font.Black
        }
    }

    Text {
        id: label
        anchors.left: box.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: root.hasAction ? root.textColor : Theme.textMuted
        lineHeight: 1.2
        font.family: Theme.fontFamily
        font.pointSize: root.textSize * 72 / 96
        font.weight: Font.Bold
    }
}
