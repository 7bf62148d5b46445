import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// A number chooser in the theme: the value in a dark field between two square steps.
// Enter in the field hands the typed number over at once (`valueTyped`), before the key
// goes on to the dialog around it, whose default answer then sees the new number.
SpinBox {
    id: root

    signal valueTyped(int value)

    implicitWidth: 132
    implicitHeight: 40
    editable: true
    font.family: Theme.fontFamily
    font.pixelSize: 16
    font.weight: Font.Bold

    component Step: Rectangle {
        id: step
        required property var indicatorOf
        property string glyph
        implicitWidth: 34
        implicitHeight: root.height
        radius: 0
        color: !indicatorOf.indicator.enabled ? Theme.inputFill
             : indicatorOf.pressed ? Theme.inputFill
             : indicatorOf.hovered ? Theme.surface : Theme.panel
        border.width: 1
        border.color: Theme.divider
        IconGlyph {
            anchors.centerIn: parent
            glyph: step.glyph
            size: 14
            color: step.indicatorOf.indicator.enabled ? Theme.text : Theme.textMuted
        }
    }

    contentItem: TextInput {
        z: 2
        text: root.displayText
        font: root.font
        color: Theme.text
        selectionColor: Theme.secondaryAccent
        selectedTextColor: Theme.background
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !root.editable
        validator: root.validator
        inputMethodHints: Qt.ImhDigitsOnly
        Keys.onPressed: event => {
            event.accepted = false
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                return
            const typed = root.valueFromText(text, root.locale)
            if (!isNaN(typed))
                root.valueTyped(Math.max(root.from, Math.min(root.to, typed)))
        }
    }

    down.indicator: Step {
        x: root.mirrored ? parent.width - width : 0
        indicatorOf: root.down
        glyph: "➖"
    }
    up.indicator: Step {
        x: root.mirrored ? 0 : parent.width - width
        indicatorOf: root.up
        glyph: "➕"
    }

    background: Rectangle {
        radius: 0
        color: Theme.inputFill
        border.width: root.activeFocus ? Theme.inputFocusedBorderWidth : 1
        border.color: root.activeFocus ? Theme.accent : Theme.divider
    }
}
