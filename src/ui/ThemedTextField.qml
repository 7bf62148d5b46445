import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// One line of input in the theme: a dark fill whose border turns accent while it holds
// the keyboard and red when it is in error. The admin console passes its light colours.
TextField {
    id: root

    property bool error: false
    property color fillColor: Theme.inputFill
    property color restBorder: Theme.divider
    property color focusBorder: Theme.accent
    // A control inside the field at its right end, such as the password eye.
    default property alias trailing: trailingHolder.data

    implicitHeight: 44
    color: Theme.text
    placeholderTextColor: Theme.textMuted
    selectionColor: Theme.secondaryAccent
    selectedTextColor: Theme.background
    selectByMouse: true
    font.family: Theme.fontFamily
    font.pixelSize: 15
    leftPadding: 14
    rightPadding: 14 + trailingHolder.width

    background: Rectangle {
        color: root.fillColor
        radius: 0
        border.color: root.error ? Theme.error : root.activeFocus ? root.focusBorder : root.restBorder
        border.width: root.error || root.activeFocus ? Theme.inputFocusedBorderWidth : 1
    }

    Item {
        id: trailingHolder
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
