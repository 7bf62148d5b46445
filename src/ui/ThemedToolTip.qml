import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// A tooltip in the theme: a small dark panel instead of the platform's pale box.
ToolTip {
    id: root

    delay: 350
    padding: 8
    leftPadding: 10
    rightPadding: 10

    contentItem: Text {
        text: root.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pointSize: Theme.tooltipTextSize * 72 / 96
        font.weight: Font.Bold
    }
    background: Rectangle {
        color: Theme.panel
        border.width: 1
        border.color: Theme.panelBorder
        radius: 0
    }
}
