import QtQuick
import Kavnir

// Caption, title and an optional description, with an optional control at the right.
Item {
    id: root

    property string caption: ""
    property string title: ""
    property string description: ""
    default property alias trailing: trailingHolder.data

    implicitHeight: Math.max(texts.implicitHeight, trailingHolder.childrenRect.height)
    implicitWidth: texts.implicitWidth + trailingHolder.childrenRect.width

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: trailingHolder.left
        anchors.rightMargin: 12
        spacing: 6

        Text {
            text: root.caption.toUpperCase()
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Black
            font.letterSpacing: 1.7
        }

        Text {
            width: parent.width
            text: root.title
            color: Theme.text
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 26
            font.weight: Font.Black
            font.letterSpacing: -0.4
        }

        Text {
            width: parent.width
            visible: root.description.length > 0
            text: root.description
            color: Theme.textSecondary
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            lineHeight: 1.3
        }
    }

    Item {
        id: trailingHolder
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: childrenRect.width
        height: childrenRect.height
    }
}
