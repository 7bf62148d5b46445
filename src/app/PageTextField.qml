import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// One line of input on the account pages, drawn like the login form's fields.
TextField {
    implicitHeight: 40
    color: Theme.text
    placeholderTextColor: Theme.textMuted
    selectByMouse: true
    font.family: Theme.fontFamily
    font.pixelSize: 14
    leftPadding: 12
    background: Rectangle {
        color: Theme.inputFill
        border.color: parent.activeFocus ? Theme.accent : Theme.divider
        border.width: 1
    }
}
