import QtQuick
import Kavnir

// A small ring that turns while something runs; it rests when it is not shown, so that
// nothing is drawn for nobody.
Item {
    id: root

    property color color: Theme.textSecondary
    property real size: 18
    property real lineWidth: 2.5
    readonly property bool running: visible

    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = root.lineWidth
            ctx.strokeStyle = root.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - root.lineWidth, 0, 1.5 * Math.PI)
            ctx.stroke()
        }
        Connections {
            target: root
            function onColorChanged() { ring.requestPaint() }
        }
    }

    RotationAnimation on rotation {
        running: root.visible
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
}
