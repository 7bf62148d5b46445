import QtQuick
import Kavnir

// The lobby: who is logged in, the state of the member's remote seat, the streaming
// choices and the actions that state allows. It keeps no state; every press is a signal.
Item {
    id: root

    // Member.
    property string memberId: ""
    property string displayName: ""
    property string gameName: ""
    property var remainingTime: ViewFormat.remainingTime(false, 0, 0, 0)

    // Derived lobby flags.
    property bool hasTicket: false
    property bool parkedState: false
    property bool parkedConfirmed: false
    property bool queueActive: false
    property bool seatOffered: false
    property bool blocking: false
    property bool backEnabled: true

    // Connect button inputs besides the parked flags.
    property bool connecting: false
    property bool checking: false
    property bool recovering: false

    // Streaming choices.
    property int gameMode: 11
    property var allowedModes: [11]
    property bool modeLocked: false
    property int presetId: 7
    property bool connectionStarting: false

    // Wait queue.
    property string queueStatus: "waiting"
    property string queueLabel: "접속대기"
    property int queuePosition: 0 // 0: the entry has no position
    property string offerCountdownText: ""
    property bool queueBusy: false

    // Kept seat.
    property string ticketMemberId: ""
    property string parkedStatusMessage: ""
    property date retentionDeadline: new Date(NaN)
    // Whether the flows behind the kept seat's two exits are there to start.
    property bool parkedExitAvailable: false

    signal backRequested
    signal connectRequested
    signal gameModeChosen(int mode)
    signal presetChosen(int presetId)
    signal connectNowRequested
    signal cancelQueueRequested
    signal exitKeepingQueueRequested
    signal endParkedSessionRequested
    signal parkExitRequested

    readonly property var seatStatus: ViewFormat.lobbySeatStatus(seatOffered, parkedConfirmed,
                                                                 parkedState, offerCountdownText,
                                                                 parkedStatusMessage,
                                                                 retentionDeadline)
    readonly property bool showSelectors: !queueActive && !parkedState
    readonly property bool parkedExitEnabled: ViewFormat.parkedExitEnabled(ticketMemberId,
                                                                            memberId, blocking)

    SectionHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 28
        caption: "Ready station"
        title: "안녕하세요, " + root.displayName + "님."

        ActionButton {
            objectName: "login-lobby-back-button"
            width: 220
            height: 38
            family: "outlined"
            icon: "←"
            text: "처음으로 돌아가기(Back)"
            textSize: 13
            enabled: root.backEnabled
            onActivated: root.backRequested()
        }
    }

    Row {
        id: cards
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 16
        spacing: 10
        readonly property real cardWidth: (width - 2 * spacing) / 3

        InfoCard {
            width: cards.cardWidth
            icon: "●"
            label: "ACCOUNT"
            value: root.memberId
        }
        InfoCard {
            width: cards.cardWidth
            icon: "■"
            label: "ACTIVE GAME"
            value: root.gameName
        }
        InfoCard {
            width: cards.cardWidth
            icon: "◆"
            label: "TIME LEFT"
            value: ViewFormat.lobbyTimeLeftText(root.remainingTime)
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: cards.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 28
        anchors.topMargin: 15

        readonly property real statusWidth: (width - 15) * 6 / 10

        BorderedPanel {
            id: statusPanel
            width: body.statusWidth
            height: body.height
            padding: 20

            Loader {
                width: statusPanel.width - 2 * statusPanel.padding
                height: statusPanel.height - 2 * statusPanel.padding
                sourceComponent: root.queueActive && !root.seatOffered ? queueStatusView
                                                                       : seatStatusView
            }
        }

        Column {
            id: actionColumn
            anchors.left: statusPanel.right
            anchors.leftMargin: 15
            anchors.right: parent.right
            height: parent.height
            spacing: 10

            readonly property real exitHeight: root.hasTicket ? exitButtons.height + spacing : 0

            WaitQueuePanel {
                visible: root.queueActive
                width: parent.width
                height: parent.height - actionColumn.exitHeight
                status: root.queueStatus
                position: root.queuePosition
                countdownText: root.offerCountdownText
                busy: root.queueBusy
                onConnectNowRequested: root.connectNowRequested()
                onCancelRequested: root.cancelQueueRequested()
                onProgramExitRequested: root.exitKeepingQueueRequested()
            }

            RemoteConnectButton {
                visible: !root.queueActive
                width: parent.width
                height: parent.height - actionColumn.exitHeight
                connecting: root.connecting
                checking: root.checking
                recovering: root.recovering
                parked: root.parkedConfirmed
                verify: root.parkedState && !root.parkedConfirmed
                onActivated: root.connectRequested()
            }

            ParkedLobbyExitButtons {
                id: exitButtons
                visible: root.hasTicket
                width: parent.width
                exit1Enabled: root.parkedExitEnabled && root.parkedExitAvailable
                exit2Enabled: root.parkedExitEnabled && root.parkedExitAvailable
                onExit1Requested: root.endParkedSessionRequested()
                onExit2Requested: root.parkExitRequested()
            }
        }
    }

    Component {
        id: seatStatusView

        Item {
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Row {
                    spacing: 8
                    StatusDot {
                        anchors.verticalCenter: parent.verticalCenter
                        side: 8
                        color: root.seatStatus.stateColor
                    }
                    Text {
                        text: root.seatStatus.statusLine
                        color: root.seatStatus.stateColor
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.ExtraBold
                    }
                }
                Row {
                    width: parent.width
                    spacing: 12
                    Text {
                        width: parent.width - (billingClock.active ? 68 + parent.spacing : 0)
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.seatStatus.headline
                        color: Theme.text
                        wrapMode: Text.WordWrap
                        lineHeight: 1.15
                        font.family: Theme.fontFamily
                        font.pixelSize: 26
                        font.weight: Font.Black
                    }
                    Loader {
                        id: billingClock
                        anchors.verticalCenter: parent.verticalCenter
                        active: root.seatStatus.showsBillingClock
                        visible: active
                        sourceComponent: Component {
                            ParkedBillingClock {}
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: root.seatStatus.note
                    color: root.seatStatus.noteColor
                    wrapMode: Text.WordWrap
                    lineHeight: 1.3
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: root.seatStatus.noteBold ? Font.Bold : Font.Normal
                }
            }

            Column {
                visible: root.showSelectors
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10

                Row {
                    width: parent.width
                    spacing: 10

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "스트리밍 모드:"
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                    ThemedComboBox {
                        id: modeSelector
                        width: parent.width - 110
                        enabled: !root.modeLocked
                        model: ViewFormat.gameModeItems(root.allowedModes)
                        currentIndex: {
                            const items = model
                            for (let i = 0; i < items.length; ++i) {
                                if (items[i].mode === root.gameMode)
                                    return i
                            }
                            return -1
                        }
                        onActivated: index => {
                            const mode = ViewFormat.acceptGameMode(model[index].mode,
                                                                   root.allowedModes)
                            if (mode >= 0)
                                root.gameModeChosen(mode)
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: presetColumn.implicitHeight + 20
                    color: "transparent"
                    border.color: Theme.divider
                    border.width: 1

                    Column {
                        id: presetColumn
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 6

                        Text {
                            text: "창크기,해상도,프레임,비트레이트"
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                        ThemedComboBox {
                            width: parent.width
                            enabled: !root.connectionStarting
                            model: ViewFormat.lobbyPresetItems()
                            currentIndex: {
                                const items = model
                                for (let i = 0; i < items.length; ++i) {
                                    if (items[i].id === root.presetId)
                                        return i
                                }
                                return -1
                            }
                            onActivated: index => root.presetChosen(model[index].id)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: queueStatusView

        Column {
            spacing: 12

            Rectangle {
                width: chip.implicitWidth + 16
                height: 24
                color: "#1A2A10"
                border.color: Theme.accent
                border.width: 1
                Text {
                    id: chip
                    anchors.centerIn: parent
                    text: "WAIT QUEUE ACTIVE"
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.Black
                    font.letterSpacing: 1.2
                }
            }
            Text {
                text: "대기열에\n자동 예약되었습니다"
                color: Theme.text
                lineHeight: 1.15
                font.family: Theme.fontFamily
                font.pixelSize: 26
                font.weight: Font.Black
            }
            Text {
                text: "현재 PC방에 빈 좌석이 없습니다.\n좌석이 준비되면 SMS로 바로 알려드립니다."
                color: Theme.textSecondary
                lineHeight: 1.3
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Item {
                width: 1
                height: Math.max(0, parent.height - y - queueFooter.implicitHeight - parent.spacing)
            }
            Column {
                id: queueFooter
                width: parent.width
                spacing: 8

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
                Text {
                    text: root.queueLabel + " 순서"
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "wait-queue-position-display"
                    text: ViewFormat.queuePosition(root.queuePosition)
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: 40
                    font.weight: Font.Black
                }
            }
        }
    }
}
