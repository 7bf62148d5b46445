import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// A plain button of the account pages: accent-filled when primary, outlined otherwise.
Button {
    id: root

    property bool primary: false

    implicitHeight: 42
    leftPadding: 16
    rightPadding: 16
    contentItem: Text {
        text: root.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        opacity: root.enabled ? 1 : 0.45
        color: root.primary ? Theme.textOnAccent : Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.Black
    }
    background: Rectangle {
        color: root.primary ? (root.enabled ? (root.down ? Theme.accentPressed
                                                         : root.hovered ? Theme.accentHovered
                                                                        : Theme.accent)
                                            : Theme.disabledFill)
                            : (root.hovered ? Theme.surface : Theme.inputFill)
        border.color: root.primary ? "transparent" : Theme.panelBorder
        border.width: 1
    }
}
