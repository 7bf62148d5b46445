import QtQuick
import Kavnir

// The keyboard's mark: a frame around its parent while the parent holds the focus,
// standing a little apart from it so that it shows on any fill.
Rectangle {
    // Controls of the toolkit report a keyboard focus of their own (visualFocus); the
    // launcher's own items take the focus only from the keyboard.
    property bool shown: parent ? parent.activeFocus : false

    anchors.fill: parent
    anchors.margins: -Theme.focusRingGap
    visible: shown
    z: 100
    color: "transparent"
    radius: 0
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing
}
