import QtQuick
import QtQuick.Controls
import Kavnir

// A bar message at the bottom of the window, above every page and, like the toasts,
// above an open dialog's scrim.
Rectangle {
    id: root

    required property BarMessage message

    parent: Overlay.overlay
    z: 1000
    visible: root.message.text !== ""
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: barText.implicitWidth + 40
    height: 44
    color: Theme.panel
    border.color: Theme.panelBorder
    border.width: Theme.panelBorderWidth

    Text {
        id: barText
        anchors.centerIn: parent
        text: root.message.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
}
