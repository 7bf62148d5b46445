import QtQuick
import Kavnir

// The turning orbit beside the detached notice's title: the remote PC's time still flows
// while billing goes on. Inactive, it is invisible and silent and rests at its start.
Item {
    id: root

    property bool active: false
    property color accent: Qt.rgba(1.0, 0.667, 0.239, 1)
    property real turn: 0

    objectName: "detached-usage-orbit"
    width: 136
    height: 136
    Accessible.role: Accessible.Animation
    Accessible.name: active ? "원격 PC 계속 사용 중" : ""
    Accessible.ignored: !active

    onActiveChanged: {
        if (!active) {
            spin.stop()
            turn = 0
        } else if (visible) {
            spin.restart()
        }
    }

    NumberAnimation {
        id: spin
        target: root
        property: "turn"
        from: 0
        to: 1
        duration: 18000
        loops: Animation.Infinite
        running: root.active && root.visible
    }

    Item {
        objectName: "detached-usage-orbit-opacity"
        anchors.fill: parent
        opacity: root.active ? 1 : 0

        Canvas {
            id: painter
            objectName: "detached-usage-orbit-painter"
            anchors.fill: parent
            property real value: root.turn
            onValueChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                const w = width, h = height
                const cx = w / 2, cy = h / 2
                const r = Math.min(w, h) / 2 - 11
                const green = Qt.rgba(0.086, 0.945, 0.353, 1)
                const pale = Qt.rgba(0.867, 0.973, 0.894, 1)
                ctx.reset()
                function circle(radius) {
                    ctx.beginPath()
                    ctx.arc(cx, cy, radius, 0, 2 * Math.PI)
                }
                function rgba(c, a) {
                    return Qt.rgba(c.r, c.g, c.b, a)
                }
                circle(44)
                ctx.fillStyle = Qt.rgba(0.031, 0.071, 0.043, 1)
                ctx.fill()
                ctx.lineWidth = 0.9
                ctx.strokeStyle = rgba(green, 0.18)
                ctx.stroke()
                circle(r)
                ctx.lineWidth = 1.0
                ctx.strokeStyle = rgba(root.accent, 0.24)
                ctx.stroke()
                circle(r - 3)
                ctx.lineWidth = 0.7
                ctx.strokeStyle = rgba(green, 0.07)
                ctx.stroke()
                const theta = 2 * Math.PI * value - Math.PI / 2
                function satellite(angle, size, colour) {
                    const px = cx + r * Math.cos(angle), py = cy + r * Math.sin(angle)
                    ctx.beginPath()
                    ctx.arc(px, py, size + 3, 0, 2 * Math.PI)
                    ctx.fillStyle = rgba(colour, 0.07)
                    ctx.fill()
                    ctx.beginPath()
                    ctx.arc(px, py, size, 0, 2 * Math.PI)
                    ctx.fillStyle = Qt.rgba(0.02, 0.031, 0.024, 1)
                    ctx.fill()
                    ctx.lineWidth = 1.35
                    ctx.strokeStyle = rgba(colour, 0.94)
                    ctx.stroke()
                }
                satellite(theta, 3.6, root.accent)
                satellite(0.58 * Math.PI - 0.72 * theta, 2.8, green)
                satellite(1.22 * theta + 1.12 * Math.PI, 2.1, pale)
            }
        }

        Column {
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "계속\n사용 중"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Black
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 5
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 5
                    radius: 2.5
                    color: "#16F15A"
                }
                Text {
                    text: "TIME FLOW"
                    color: "#16F15A"
                    font.family: Theme.fontFamily
                    font.pointSize: 8.5 * 72 / 96
                    font.weight: Font.Black
                    font.letterSpacing: 1.05
                }
            }
        }
    }
}
