import QtQuick
import Kavnir

// One of the connection screen's notices: caption, title, message, the details box and
// the actions, as the notice view gives them.
Column {
    id: root

    property var notice: ({})

    signal primaryPressed
    signal secondaryPressed
    signal parkPressed

    readonly property color accentColor: notice.accent === "green" ? "#2FBF71"
                                        : notice.accent === "orange" ? "#FF8A3D" : "#FFB84D"

    width: Math.min(780, parent ? parent.width : 780)
    spacing: 14

    Text {
        text: root.notice.caption || ""
        color: root.accentColor
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Black
    }
    Text {
        objectName: "connection-notice-title"
        text: root.notice.title || ""
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 28
        font.weight: Font.Black
    }
    Text {
        width: root.width
        text: root.notice.message || ""
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    Rectangle {
        objectName: "connection-notice-details"
        width: root.width
        height: details.implicitHeight + 16
        color: "transparent"
        border.color: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.5)
        Column {
            id: details
            x: 8
            y: 8
            width: parent.width - 16
            Repeater {
                model: root.notice.rows || []
                Row {
                    required property var modelData
                    height: 26
                    Text {
                        width: 145
                        text: modelData.label
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                    Text {
                        text: modelData.value
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
    Row {
        spacing: 13
        NoticeActionButton {
            objectName: "connection-notice-primary"
            width: root.notice.parkLabel ? (root.width - 26) / 3 : (root.width - 13) / 2
            height: 60
            label: root.notice.primaryLabel || ""
            baseFill: root.accentColor
            textColor: Theme.textOnAccent
            hasAction: !!root.notice.primaryEnabled && !root.notice.busy
            onActivated: root.primaryPressed()
        }
        NoticeActionButton {
            objectName: "connection-notice-secondary"
            width: root.notice.parkLabel ? (root.width - 26) / 3 : (root.width - 13) / 2
            height: 60
            label: root.notice.secondaryLabel || ""
            baseFill: Theme.error
            textColor: "white"
            hasAction: !!root.notice.secondaryEnabled && !root.notice.busy
            onActivated: root.secondaryPressed()
        }
        NoticeActionButton {
            objectName: "connection-notice-park"
            visible: !!root.notice.parkLabel
            width: (root.width - 26) / 3
            height: 60
            label: root.notice.parkLabel || ""
            hasAction: !!root.notice.parkEnabled && !root.notice.busy
            onActivated: root.parkPressed()
        }
    }
}
