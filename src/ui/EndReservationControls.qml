import QtQuick
import Kavnir

// The connected screen's end-reservation box: the reserved time, if any, and the two
// outlined buttons that set and cancel it.
Item {
    id: root

    property bool hasReservation: false
    property string timeText: ""
    property bool setEnabled: false
    property bool cancelEnabled: false
    property bool cancelHighlighted: false
    property bool busy: false

    signal setRequested
    signal cancelRequested

    readonly property color amber: "#FFB84D"

    objectName: "connected-end-reservation-controls"
    width: 345
    height: 82

    Rectangle {
        objectName: "connected-end-reservation-time-box"
        visible: root.hasReservation
        height: 34
        width: Math.min(root.width, timeLabel.implicitWidth + 16)
        color: Qt.rgba(1.0, 0.72, 0.3, 0.12)
        border.color: root.amber
        border.width: 1.2
        Text {
            id: timeLabel
            objectName: "connected-end-reservation-time"
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            width: root.width - 16
            text: root.timeText
            color: root.amber
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pointSize: 13.5 * 72 / 96
            font.weight: Font.Black
        }
    }

    Row {
        y: 34 + 7
        spacing: 7
        HoverFillButton {
            objectName: "connected-end-reservation-set"
            width: (root.width - 7) / 2
            height: 41
            hasAction: root.setEnabled
            idleFill: "transparent"
            borderColor: Theme.panelBorder
            accessibleName: "종료 예약 걸기"
            onActivated: root.setRequested()
            Row {
                anchors.centerIn: parent
                spacing: 6
                ProgressRing {
                    objectName: "connected-end-reservation-set-busy"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.busy
                    size: 15
                    lineWidth: 2
                    color: Theme.text
                }
                IconGlyph {
                    objectName: "connected-end-reservation-set-icon"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !root.busy
                    glyph: "⏰"
                    size: 15
                    color: root.setEnabled ? Theme.text : Theme.disabledText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "종료 예약 걸기"
                    color: root.setEnabled ? Theme.text : Theme.disabledText
                    font.family: Theme.fontFamily
                    font.pointSize: 13.5 * 72 / 96
                    font.weight: Font.Bold
                }
            }
        }
        HoverFillButton {
            objectName: "connected-end-reservation-cancel"
            width: (root.width - 7) / 2
            height: 41
            hasAction: root.cancelEnabled
            idleFill: "transparent"
            borderColor: root.cancelHighlighted ? root.amber : Theme.panelBorder
            accessibleName: "종료 예약 해제"
            onActivated: root.cancelRequested()
            Row {
                anchors.centerIn: parent
                spacing: 6
                IconGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: "✕"
                    size: 14
                    color: root.cancelEnabled ? root.amber : Theme.disabledText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "종료 예약 해제"
                    color: root.cancelEnabled ? root.amber : Theme.disabledText
                    font.family: Theme.fontFamily
                    font.pointSize: 13.5 * 72 / 96
                    font.weight: Font.Bold
                }
            }
        }
    }
}
