import QtQuick
import Kavnir

// One of the connection screen's notices in its normal layout, centred as one block:
// the icon box, caption, title and message, the details box and the two actions, as
// the notice view gives them.
Column {
    id: root

    property var notice: ({})

    signal primaryPressed
    signal secondaryPressed
    signal parkPressed

    readonly property color accentColor: notice.accent === "green" ? "#2FBF71"
                                        : notice.accent === "orange" ? "#FF8A3D" : "#FFB84D"

    function tint(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, alpha)
    }

    width: Math.min(780, parent ? parent.width - 48 : 780)
    spacing: 12

    Rectangle {
        objectName: "connection-notice-icon-box"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 104
        height: 88
        color: root.tint(root.accentColor, 0.09)
        border.width: 2
        border.color: root.accentColor
        IconGlyph {
            anchors.centerIn: parent
            glyph: root.notice.icon || ""
            size: 58
            color: root.accentColor
        }
    }
    Text {
        objectName: "connection-notice-caption"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        topPadding: 4
        text: root.notice.caption || ""
        color: root.accentColor
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Black
        font.letterSpacing: 0.6
    }
    Text {
        objectName: "connection-notice-title"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.notice.title || ""
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 28
        font.weight: Font.Black
    }
    Text {
        objectName: "connection-notice-message"
        width: root.width
        text: root.notice.message || ""
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        bottomPadding: 6
        font.family: Theme.fontFamily
        font.pointSize: 14.5 * 72 / 96 // Fractional sizes go through points at 96 dpi.
    }
    Rectangle {
        objectName: "connection-notice-details"
        width: root.width
        height: details.implicitHeight + 2
        color: "transparent"
        border.color: root.tint(root.accentColor, 0.5)
        Column {
            id: details
            x: 1
            y: 1
            width: parent.width - 2
            Repeater {
                model: root.notice.rows || []
                Column {
                    required property var modelData
                    required property int index
                    width: details.width
                    Rectangle {
                        visible: index > 0
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                    Row {
                        x: 16
                        width: parent.width - 32
                        height: Math.max(36, value.implicitHeight + 14)
                        Text {
                            width: 145
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                        Text {
                            id: value
                            objectName: "connection-notice-value-" + modelData.label
                            width: parent.width - 145
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.value
                            color: Theme.text
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }
    }
    Item { width: 1; height: 4 }
    Row {
        spacing: 13
        NoticeActionButton {
            objectName: "connection-notice-primary"
            width: (root.width - 13) / 2
            height: 60
            label: root.notice.primaryLabel || ""
            icon: "↻"
            baseFill: root.accentColor
            hoverFill: Qt.lighter(root.accentColor, 1.15)
            borderColor: Qt.lighter(root.accentColor, 1.3)
            textColor: Theme.textOnAccent
            hasAction: !!root.notice.primaryEnabled && !root.notice.busy
            onActivated: root.primaryPressed()
        }
        NoticeActionButton {
            objectName: "connection-notice-secondary"
            width: (root.width - 13) / 2
            height: 60
            label: root.notice.secondaryLabel || ""
            icon: "⏻"
            baseFill: "#B72B35"
            hoverFill: "#CC3842"
            borderColor: "#E15B64"
            textColor: "white"
            hasAction: !!root.notice.secondaryEnabled && !root.notice.busy
            onActivated: root.secondaryPressed()
        }
    }
}
