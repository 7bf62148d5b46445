import QtQuick
import Kavnir

// The lobby's action column while the member waits in the queue: an offered seat to
// take now, or the guide with the two ways out.
Item {
    id: root

    // The entry's status as the queue reports it ("waiting", "notifying", "offered", ...).
    property string status: "waiting"
    property int position: 0
    property string countdownText: ""
    // A queue operation runs or a connection is starting.
    property bool busy: false

    readonly property var look: ViewFormat.waitQueuePanelLook(status, countdownText, busy)

    signal connectNowRequested
    signal cancelRequested
    signal programExitRequested

    objectName: "wait-queue-lobby-panel"

    HoverFillButton {
        id: card
        objectName: "wait-queue-primary-button"
        anchors.fill: parent
        hasAction: root.look.clickable
        idleFill: root.look.idleFill
        hoverFill: root.look.hoverFill
        pressedFill: root.look.pressedFill
        borderColor: root.look.borderColor
        borderWidth: 1
        accessibleName: root.look.headline
        onActivated: root.connectNowRequested()

        Column {
            visible: root.look.offered
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 10

            IconGlyph {
                glyph: "▶"
                color: root.look.textColor
                size: 40
            }
            Text {
                text: "SEAT OFFERED"
                color: root.look.textColor
                opacity: 0.75
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Black
                font.letterSpacing: 1.5
            }
            Text {
                objectName: "wait-queue-headline"
                text: root.look.headline
                color: root.look.textColor
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Black
            }
            Text {
                objectName: "wait-queue-guide"
                width: parent.width
                text: root.look.guide
                color: root.look.textColor
                wrapMode: Text.WordWrap
                lineHeight: 1.25
                font.family: Theme.fontFamily
                font.pointSize: 13.5 * 72 / 96
                font.weight: Font.Bold
            }
        }

        Column {
            visible: !root.look.offered
            anchors.fill: parent
            anchors.margins: 18
            spacing: 12

            Text {
                text: root.look.headline
                color: root.look.textColor
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Black
            }
            QueueGuideStep {
                width: parent.width
                lead: "1) 순서대로 대기열이 줄어든 후"
                detail: "고객님께 자동으로 SMS를 발송합니다."
            }
            QueueGuideStep {
                width: parent.width
                lead: "2) 그때 문자를 받으시면"
                detail: "접속해 주세요."
            }
            QueueGuideStep {
                width: parent.width
                lead: "3) 지금은 프로그램을"
                detail: "종료하셔도 됩니다."
            }
        }
    }

    // Above the card so that the card's own pointer area does not swallow their presses.
    Row {
        visible: !root.look.offered
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 18
        spacing: 10

        HoverFillButton {
            objectName: "wait-queue-program-exit-button"
            width: (parent.width - parent.spacing) / 2
            height: 61
            hasAction: root.look.buttonsEnabled
            idleFill: root.look.buttonsEnabled ? "#752930" : "#3A1C20"
            hoverFill: "#8A333B"
            pressedFill: "#5E2027"
            borderColor: "#E06B73"
            accessibleName: "프로그램 종료 ①"
            pressedContentOffset: 1
            onActivated: root.programExitRequested()

            Text {
                anchors.centerIn: parent
                text: "프로그램\n종료 ①"
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                opacity: root.look.buttonsEnabled ? 1 : 0.45
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Black
            }
        }

        HoverFillButton {
            objectName: "wait-queue-cancel-button"
            width: (parent.width - parent.spacing) / 2
            height: 61
            hasAction: root.look.buttonsEnabled
            idleFill: "transparent"
            hoverFill: "#1AFFFFFF"
            pressedFill: "#10FFFFFF"
            borderColor: root.look.buttonsEnabled ? Theme.textSecondary : Theme.panelBorder
            accessibleName: "대기열 예약 취소"
            pressedContentOffset: 1
            onActivated: root.cancelRequested()

            Text {
                anchors.centerIn: parent
                text: "대기열\n예약 취소"
                horizontalAlignment: Text.AlignHCenter
                color: Theme.text
                opacity: root.look.buttonsEnabled ? 1 : 0.45
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Black
            }
        }
    }
}
