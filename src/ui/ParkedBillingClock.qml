import QtQuick
import Kavnir

// The small clock beside the parked lobby's headline: its hand keeps turning because the
// remote PC keeps running and its time keeps being used. Unseen, it stands still.
Item {
    id: root

    property real turn: 0
    readonly property color ringGrey: Qt.rgba(0.231, 0.259, 0.282, 1)
    readonly property color tickGrey: Qt.rgba(0.494, 0.529, 0.557, 1)
    readonly property color handAmber: Qt.rgba(1.0, 0.722, 0.302, 1)

    objectName: "parked-billing-clock"
    width: 68
    height: 68
    Accessible.role: Accessible.Animation
    Accessible.name: "원격 PC 계속 가동 및 이용시간 차감 중"

    NumberAnimation {
        target: root
        property: "turn"
        from: 0
        to: 1
        duration: 12000
        loops: Animation.Infinite
        running: root.visible
    }

    Canvas {
        objectName: "parked-billing-clock-painter"
        anchors.fill: parent
        property real value: root.turn
        onValueChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            const cx = width / 2, cy = height / 2
            const r = Math.min(width, height) / 2 - 5
            ctx.reset()
            ctx.beginPath()
            ctx.arc(cx, cy, r, 0, 2 * Math.PI)
            ctx.lineWidth = 1.4
            ctx.strokeStyle = root.ringGrey
            ctx.stroke()
            ctx.lineCap = "round"
            for (let k = 0; k < 4; ++k) {
                const a = k * Math.PI / 2 - Math.PI / 2
                ctx.beginPath()
                ctx.moveTo(cx + (r - 5) * Math.cos(a), cy + (r - 5) * Math.sin(a))
                ctx.lineTo(cx + r * Math.cos(a), cy + r * Math.sin(a))
                ctx.lineWidth = 1.3
                ctx.strokeStyle = Qt.rgba(root.tickGrey.r, root.tickGrey.g, root.tickGrey.b, 0.75)
                ctx.stroke()
            }
            const h = 2 * Math.PI * value - Math.PI / 2
            ctx.beginPath()
            ctx.moveTo(cx, cy)
            ctx.lineTo(cx + 0.62 * r * Math.cos(h), cy + 0.62 * r * Math.sin(h))
            ctx.lineWidth = 2.2
            ctx.strokeStyle = root.handAmber
            ctx.stroke()
            ctx.fillStyle = root.handAmber
            ctx.beginPath()
            ctx.arc(cx, cy, 2.4, 0, 2 * Math.PI)
            ctx.fill()
            ctx.beginPath()
            ctx.arc(cx + r * Math.cos(h), cy + r * Math.sin(h), 3.1, 0, 2 * Math.PI)
            ctx.fill()
        }
    }
}
