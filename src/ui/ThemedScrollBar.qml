import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// The theme's scroll bar: 7 px, square, its thumb always in view while there is more to
// scroll, so that a long text never looks like all there is.
ScrollBar {
    id: root

    readonly property bool needed: size < 1.0

    implicitWidth: orientation === Qt.Vertical ? Theme.scrollBarThickness + 2 * padding : 100
    implicitHeight: orientation === Qt.Horizontal ? Theme.scrollBarThickness + 2 * padding : 100
    padding: 1
    minimumSize: 0.08
    visible: needed && policy !== ScrollBar.AlwaysOff

    contentItem: Rectangle {
        implicitWidth: Theme.scrollBarThickness
        implicitHeight: Theme.scrollBarThickness
        radius: 0
        color: root.pressed || root.hovered ? Theme.scrollBarThumbHovered : Theme.scrollBarThumb
    }
    background: Rectangle {
        color: "#0DFFFFFF"
        radius: 0
    }
}
