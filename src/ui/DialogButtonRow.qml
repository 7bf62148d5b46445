import QtQuick
import Kavnir

// The bottom row of a dialog: the quiet answers from its left end, the main answer at
// its right end, as the exit dialogs place them.
Item {
    id: root

    // Buttons placed from the left end, in order.
    default property alias leading: leadingRow.data
    // Buttons placed at the right end, in order.
    property alias trailing: trailingRow.data

    implicitHeight: Math.max(leadingRow.implicitHeight, trailingRow.implicitHeight)
    height: implicitHeight

    Row {
        id: leadingRow
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
    }
}
