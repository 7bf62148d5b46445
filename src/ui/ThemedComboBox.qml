import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// A drop-down list in the theme, popup included; items are maps with a label. Long
// labels end in an ellipsis rather than running under the arrow. The admin console
// passes its light colours.
ComboBox {
    id: root

    property color fillColor: Theme.inputFill
    property color textColor: Theme.text
    property color borderColor: Theme.divider
    property color popupColor: Theme.panel
    property color highlightColor: "#171C10"
    property color highlightTextColor: Theme.accent
    property string placeholder: ""

    textRole: "label"
    implicitHeight: 38
    font.family: Theme.fontFamily
    font.pixelSize: 13
    font.weight: Font.Bold

    contentItem: Text {
        leftPadding: 12
        rightPadding: root.indicator.width + 4
        text: root.currentIndex < 0 && root.placeholder !== "" ? root.placeholder
                                                                : root.displayText
        color: !root.enabled || root.currentIndex < 0 ? Theme.textMuted : root.textColor
        font: root.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    indicator: IconGlyph {
        x: root.width - width - 8
        y: (root.height - height) / 2
        glyph: root.popup.visible ? "▴" : "▾"
        size: 14
        color: root.enabled ? root.textColor : Theme.textMuted
    }

    background: Rectangle {
        radius: 0
        color: root.fillColor
        border.width: root.activeFocus || root.popup.visible ? Theme.inputFocusedBorderWidth : 1
        border.color: root.activeFocus || root.popup.visible ? Theme.accent
                    : root.enabled && root.hovered ? Theme.panelBorder : root.borderColor
        opacity: root.enabled ? 1 : 0.6
    }

    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : root.width
        implicitHeight: 34
        highlighted: root.highlightedIndex === index
        contentItem: Text {
            text: option.modelData[root.textRole] !== undefined ? option.modelData[root.textRole]
                                                                : option.modelData
            color: option.highlighted || option.index === root.currentIndex
                   ? root.highlightTextColor : root.textColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font: root.font
        }
        background: Rectangle {
            color: option.highlighted ? root.highlightColor : "transparent"
        }
    }

    popup: Popup {
        y: root.height + 2
        width: root.width
        implicitHeight: Math.min(list.contentHeight + 2, 280)
        padding: 1

        contentItem: ListView {
            id: list
            clip: true
            implicitHeight: contentHeight
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
            ScrollBar.vertical: ThemedScrollBar {}
        }
        background: Rectangle {
            color: root.popupColor
            radius: 0
            border.width: 1
            border.color: Theme.panelBorder
        }
    }

    FocusFrame {
        shown: root.visualFocus
    }
}
