import QtQuick
import Kavnir

// The sidebar's card for the logged-in member: who, which game, and the billed time.
Rectangle {
    id: root

    property string memberId: ""
    property string displayName: ""
    property string gameName: ""
    property var remainingTime: ViewFormat.remainingTime(false, 0, 0, 0)
    property bool timeCheckInFlight: false
    property bool heartbeatInFlight: false

    readonly property bool checksEnabled: ViewFormat.timeCheckEnabled(timeCheckInFlight,
                                                                      heartbeatInFlight)

    signal elapsedCheckRequested
    signal remainingCheckRequested

    objectName: "member"
    color: Theme.inputFill
    border.color: Theme.divider
    border.width: 1
    implicitHeight: content.implicitHeight + 28

    component CheckButton: ActionButton {
        id: check
        width: 42
        height: 25
        family: "outlined"
        text: "확인"
        textSize: 11
        ThemedToolTip {
            visible: check.hovered
            text: "서버의 실제 시간 확인"
        }
    }

    // A label at the left and its value with its button at the right; when the card is
    // too narrow for both on one line, the value moves under the label instead of
    // running into it.
    component AccountRow: Item {
        id: row
        property string label: ""
        default property alias values: valueRow.data
        readonly property bool stacked: rowLabel.implicitWidth + 8 + valueRow.width > width

        height: stacked ? rowLabel.height + 2 + valueRow.height
                        : Math.max(rowLabel.height, valueRow.height)

        Text {
            id: rowLabel
            y: row.stacked ? 0 : (row.height - height) / 2
            text: row.label
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Bold
        }
        Row {
            id: valueRow
            anchors.right: parent.right
            y: row.stacked ? rowLabel.height + 2 : (row.height - height) / 2
            spacing: 6
        }
    }

    Rectangle {
        width: 3
        height: parent.height
        color: Theme.accent
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 17
        anchors.rightMargin: 12
        anchors.topMargin: 14
        spacing: 7

        Text {
            text: "MY SESSION"
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pointSize: 11.5 * 72 / 96 // Fractional sizes go through points at 96 dpi.
            font.weight: Font.Black
            font.letterSpacing: 1.2
        }
        Text {
            width: parent.width
            text: ViewFormat.accountName(root.displayName, root.memberId)
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Black
        }
        Text {
            objectName: "member-session-id"
            width: parent.width
            text: "ID  " + root.memberId
            color: "#B58B3A"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: 13.5 * 72 / 96
            font.weight: Font.Bold
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }
        Text {
            objectName: "member-session-game"
            width: parent.width
            text: ViewFormat.accountGame(root.gameName)
            color: "#87CEEB"
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: 13.5 * 72 / 96
            font.weight: Font.Bold
        }

        AccountRow {
            objectName: "member-elapsed-row"
            width: parent.width
            label: "접속후 경과"
            Text {
                objectName: "member-elapsed-value"
                font.family: Theme.fontFamily
                font.weight: Font.Black
                anchors.verticalCenter: parent.verticalCenter
                text: ViewFormat.accountElapsedText(root.remainingTime)
                color: Theme.text
                font.pointSize: 13.5 * 72 / 96
            }
            CheckButton {
                objectName: "member-elapsed-check-button"
                visible: root.remainingTime.clockRunning
                enabled: root.checksEnabled
                onActivated: root.elapsedCheckRequested()
            }
        }

        Text {
            objectName: "member-clock-note"
            width: parent.width
            visible: !root.remainingTime.clockRunning
            text: ViewFormat.accountClockNote(root.remainingTime)
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: 10.5 * 72 / 96
        }

        AccountRow {
            objectName: "member-remaining-row"
            width: parent.width
            label: "남은시간"
            Text {
                objectName: "member-remaining-value"
                font.family: Theme.fontFamily
                font.weight: Font.Black
                anchors.verticalCenter: parent.verticalCenter
                text: ViewFormat.accountRemainingText(root.remainingTime)
                color: ViewFormat.accountRemainingColor(root.remainingTime)
                font.pixelSize: 17
            }
            CheckButton {
                objectName: "member-remaining-check-button"
                visible: root.remainingTime.clockRunning
                enabled: root.checksEnabled
                onActivated: root.remainingCheckRequested()
            }
        }
    }
}
