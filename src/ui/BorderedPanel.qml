import QtQuick
import Kavnir

// A child on a fill colour with an inner margin, framed by a one-pixel border.
Rectangle {
    id: root

    property real padding: 16
    property color fillColor: Theme.inputFill
    property color borderColor: Theme.divider
    default property alias content: inner.data

    color: fillColor
    border.color: borderColor
    border.width: 1
    radius: 0
    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
