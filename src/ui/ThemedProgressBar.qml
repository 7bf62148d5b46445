import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// A progress bar in the theme: an accent bar on a dark track, or an accent sweep while
// the end is not known; a failed run shows a faded red track. The sweep rests while the
// bar is not seen.
ProgressBar {
    id: bar

    property bool failed: false

    implicitHeight: 8
    from: 0
    to: 1

    background: Rectangle {
        implicitHeight: 8
        color: bar.failed ? Theme.error : Theme.inputFill
        opacity: bar.failed ? 0.35 : 1
        border.width: 1
        border.color: Theme.divider
    }
    contentItem: Item {
        implicitHeight: 8
        clip: true

        Rectangle {
            visible: !bar.indeterminate
            width: bar.visualPosition * parent.width
            height: parent.height
            color: Theme.accent
        }
        Rectangle {
            id: sweep
            visible: bar.indeterminate && bar.visible
            width: parent.width / 4
            height: parent.height
            color: Theme.accent

            NumberAnimation on x {
                running: sweep.visible
                from: -sweep.width
                to: bar.width
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
