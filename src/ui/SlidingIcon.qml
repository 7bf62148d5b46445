import QtQuick
import Kavnir

// An icon that slides gently left and right while its button can act, inviting a press;
// unseen, it rests, so that nothing is drawn for nobody.
Item {
    id: root

    property string icon: "▶"
    property color color: Theme.text
    property real size: 22
    property bool sliding: false

    // 0.5 is the resting place; 0 and 1 are 11 pixels to the left and right.
    property real eased: 0.5

    implicitWidth: glyph.implicitWidth
    implicitHeight: glyph.implicitHeight

    IconGlyph {
        id: glyph
        x: (2 * root.eased - 1) * 11
        glyph: root.icon
        color: root.color
        size: root.size
    }

    SequentialAnimation {
        id: slide
        NumberAnimation {
            target: root; property: "eased"; to: 1; duration: 550
            easing.type: Easing.Bezier; easing.bezierCurve: [0.16, 0.5, 0.58, 1, 1, 1]
        }
        SequentialAnimation {
            loops: Animation.Infinite
            NumberAnimation {
                target: root; property: "eased"; to: 0; duration: 1100
                easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
            }
            NumberAnimation {
                target: root; property: "eased"; to: 1; duration: 1100
                easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
            }
        }
    }

    function follow() {
        const moving = sliding && visible
        if (moving && !slide.running) {
            slide.start()
        } else if (!moving && slide.running) {
            slide.stop()
            eased = 0.5
        }
    }

    onSlidingChanged: follow()
    onVisibleChanged: follow()
    Component.onCompleted: follow()
}
