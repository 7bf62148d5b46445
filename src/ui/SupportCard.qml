import QtQuick
import Kavnir

// The sidebar's card while nobody is logged in: where to call for help.
Rectangle {
    id: root

    // The support phone number is a setting of the build.
    property string supportPhone: ""

    objectName: "support"
    color: "#09131A"
    border.color: Theme.divider
    border.width: 1
    implicitHeight: content.implicitHeight + 28

    Rectangle {
        width: 3
        height: parent.height
        color: "#62C8FF"
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 17
        anchors.rightMargin: 12
        anchors.topMargin: 14
        spacing: 6

        Row {
            spacing: 6
            IconGlyph {
                anchors.verticalCenter: parent.verticalCenter
                glyph: "☎"
                color: "#62C8FF"
                size: 13
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "365 · 24시간 상담"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Black
            }
        }
        Text {
            text: "고객센터"
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        TextEdit {
            width: parent.width
            text: root.supportPhone
            readOnly: true
            selectByMouse: true
            color: "#62C8FF"
            font.family: Theme.fontFamily
            font.pixelSize: 19
            font.weight: Font.Black
        }
        Text {
            text: "접속 전 문의도 편하게\n연락하세요."
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
}
