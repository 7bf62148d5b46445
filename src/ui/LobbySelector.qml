import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// The lobby's drop-down list in the dark theme; items are maps with a label.
ComboBox {
    id: root

    textRole: "label"
    implicitHeight: 36
    font.family: Theme.fontFamily
    font.pixelSize: 13
    font.weight: Font.Bold

    contentItem: Text {
        leftPadding: 10
        text: root.displayText
        color: root.enabled ? Theme.text : Theme.textMuted
        font: root.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        color: Theme.inputFill
        border.color: root.enabled && root.hovered ? Theme.panelBorder : Theme.divider
        border.width: 1
    }

    delegate: ItemDelegate {
        required property var modelData
        required property int index
        width: root.width
        highlighted: root.highlightedIndex === index
        contentItem: Text {
            text: modelData.label
            color: Theme.text
            font: root.font
        }
        background: Rectangle {
            color: highlighted ? Theme.surface : Theme.panel
        }
    }
}
