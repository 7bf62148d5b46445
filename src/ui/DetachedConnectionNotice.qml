import QtQuick
import Kavnir

// The remote-screen-closed notice: the header across the top, below it the details box
// and, to its right, the rail of actions.
Column {
    id: root

    property var notice: ({})
    property bool parkAvailable: false
    readonly property color amber: Qt.rgba(1.0, 0.667, 0.239, 1)

    signal reopenPressed
    signal exitPressed
    signal parkPressed

    spacing: 18

    DetachedNoticeHeader {
        width: root.width
        message: root.notice.message || ""
        orbitActive: !!root.notice.orbitActive
    }

    Row {
        id: body
        width: root.width
        height: root.height - y
        spacing: 14

        Rectangle {
            objectName: "connection-notice-details"
            width: body.width - rail.width - body.spacing
            height: Math.min(body.height, details.implicitHeight + 2)
            color: "transparent"
            border.color: Qt.rgba(root.amber.r, root.amber.g, root.amber.b, 0.5)
            border.width: 1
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
                            x: 14
                            width: parent.width - 28
                            height: Math.max(40, value.implicitHeight + 16)
                            Text {
                                width: 145
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pointSize: 13.5 * 72 / 96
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

        DetachedActionRail {
            id: rail
            height: body.height
            reopenLabel: root.notice.primaryLabel || ""
            reopenEnabled: !!root.notice.primaryEnabled
            exitLabel: root.notice.secondaryLabel || ""
            exitEnabled: !!root.notice.secondaryEnabled
            parkLabel: root.notice.parkLabel || ""
            parkEnabled: !!root.notice.parkEnabled && root.parkAvailable
            busy: !!root.notice.busy
            onReopenPressed: root.reopenPressed()
            onExitPressed: root.exitPressed()
            onParkPressed: root.parkPressed()
        }
    }
}
