import QtQuick
import Kavnir

// View 2: whatever the controller knows about the member's remote session, as one of
// four panes. It keeps no state; every control is a signal the controller answers.
Item {
    id: root

    // The controller's ConnectionScreenView of this rebuild.
    property var view: ({
        pane: "progress", state: "progress", caption: "", title: "", thirdLine: "",
        statusLabel: "", statusTitle: "", message: "", progress: -1, elapsedText: "",
        footnote: "", supportCode: 0, inquiryReceived: false, showTimeSync: false,
        traceRows: [], notice: ({})
    })

    signal backToLobbyRequested
    signal failureInquiryRequested
    signal generalInquiryRequested
    signal timeSyncRequested
    signal noticePrimaryRequested
    signal noticeSecondaryRequested
    signal noticeParkRequested
    signal fullExitRequested
    signal parkExitRequested

    // The success pane's two exits.
    property bool fullExitEnabled: false
    property bool parkExitEnabled: false

    // Whether the inquiry buttons have a flow behind them where the screen is shown.
    property bool inquiriesAvailable: false
    // Program exit 2 needs the park flow beside the controller; without it the button rests.
    property bool parkAvailable: false
    // The end-reservation box of the success state; none hides it.
    property EndReservationBinding endReservation: null

    readonly property bool failed: view.state === ConnectionView.State.Failure
    readonly property bool succeeded: view.state === ConnectionView.State.Success
    readonly property color stateColor: failed ? Theme.error : succeeded ? "#2FBF71" : Theme.panelBorder

    ConnectionNoticePanel {
        objectName: "connection-notice"
        visible: root.view.pane !== ConnectionView.Pane.Progress
                 && root.view.pane !== ConnectionView.Pane.RemoteScreenClosed
        anchors.centerIn: parent
        notice: root.view.notice
        onPrimaryPressed: root.noticePrimaryRequested()
        onSecondaryPressed: root.noticeSecondaryRequested()
        onParkPressed: root.noticeParkRequested()
    }

    DetachedConnectionNotice {
        objectName: "connection-detached-notice"
        visible: root.view.pane === ConnectionView.Pane.RemoteScreenClosed
        anchors.fill: parent
        anchors.margins: 24
        notice: visible ? root.view.notice : ({})
        parkAvailable: root.parkAvailable
        onReopenPressed: root.noticePrimaryRequested()
        onExitPressed: root.noticeSecondaryRequested()
        onParkPressed: root.noticeParkRequested()
    }

    Column {
        objectName: "connection-progress-pane"
        visible: root.view.pane === ConnectionView.Pane.Progress
        anchors.fill: parent
        anchors.margins: 24
        spacing: 18

        SectionHeader {
            width: parent.width
            caption: root.view.caption
            title: root.view.title
            description: root.view.thirdLine
        }

        Row {
            id: panels
            width: parent.width
            height: 380
            spacing: 15

            BorderedPanel {
                objectName: "connection-main-panel"
                width: (panels.width - 15) * 0.6
                height: panels.height
                borderColor: root.stateColor

                Column {
                    width: parent.width
                    spacing: 14
                    Row {
                        spacing: 14
                        Rectangle {
                            width: 58
                            height: 58
                            color: "transparent"
                            border.color: root.stateColor
                            // The marks of an outcome stand upright; only the ring of a
                            // running attempt turns.
                            IconGlyph {
                                objectName: "connection-state-mark"
                                anchors.centerIn: parent
                                visible: root.failed || root.succeeded
                                glyph: root.failed ? "⚠" : "✓"
                                color: root.failed ? Theme.error : "#2FBF71"
                                size: 28
                            }
                            ProgressRing {
                                objectName: "connection-state-spinner"
                                anchors.centerIn: parent
                                visible: !root.failed && !root.succeeded
                                size: 30
                                lineWidth: 3
                                color: Theme.accent
                            }
                        }
                        Column {
                            spacing: 4
                            Text {
                                objectName: "connection-status-label"
                                text: root.view.statusLabel
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.Black
                            }
                            Text {
                                objectName: "connection-status-title"
                                text: root.view.statusTitle
                                color: Theme.text
                                font.family: Theme.fontFamily
                                font.pixelSize: 22
                                font.weight: Font.Black
                            }
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    Text {
                        objectName: "connection-message"
                        width: parent.width
                        text: root.view.message
                        color: Theme.textSecondary
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    Row {
                        visible: root.view.state === ConnectionView.State.Progress
                        spacing: 10
                        Rectangle {
                            id: track
                            width: 360
                            height: 6
                            color: Theme.disabledFill
                            Rectangle {
                                height: parent.height
                                color: Theme.accent
                                width: root.view.progress >= 0 ? parent.width * root.view.progress : parent.width / 4
                                SequentialAnimation on x {
                                    running: track.visible && root.view.progress < 0
                                    loops: Animation.Infinite
                                    NumberAnimation { from: 0; to: track.width * 0.75; duration: 900 }
                                    NumberAnimation { from: track.width * 0.75; to: 0; duration: 900 }
                                }
                            }
                        }
                        Text {
                            text: root.view.elapsedText
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                        }
                    }
                    Text {
                        objectName: "connection-footnote"
                        width: parent.width
                        text: root.view.footnote
                        color: root.failed ? Theme.error : Theme.textMuted
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: root.failed ? Font.Bold : Font.Normal
                    }
                    Row {
                        id: inquiries
                        visible: root.failed && !root.view.inquiryReceived
                        width: parent.width
                        spacing: 10
                        InquiryButton {
                            objectName: "connection-failure-inquiry-button"
                            width: (inquiries.width - inquiries.spacing) / 2
                            label: "장애 문의하기"
                            primary: true
                            hasAction: root.inquiriesAvailable
                            onActivated: root.failureInquiryRequested()
                        }
                        InquiryButton {
                            objectName: "connection-general-inquiry-button"
                            width: (inquiries.width - inquiries.spacing) / 2
                            label: "기타문의"
                            hasAction: root.inquiriesAvailable
                            onActivated: root.generalInquiryRequested()
                        }
                    }
                    Rectangle {
                        objectName: "customer-inquiry-submitted-notice"
                        visible: root.failed && root.view.inquiryReceived
                        width: parent.width
                        height: received.implicitHeight + 20
                        color: "transparent"
                        border.color: "#2FBF71"
                        Text {
                            id: received
                            x: 10
                            y: 10
                            text: "문의가 성공적으로 접수되었습니다.\n지금 프로그램을 종료해 주시고,\n답변 메세지 받으시면 접속해 주세요."
                            color: "#2FBF71"
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }

            BorderedPanel {
                objectName: "connection-trace-panel"
                width: (panels.width - 15) * 0.4
                height: panels.height
                Column {
                    width: parent.width
                    spacing: 8
                    Text {
                        text: "CONNECTION TRACE"
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Black
                    }
                    Repeater {
                        model: root.view.traceRows
                        ConnectionTraceRow {
                            required property var modelData
                            required property int index
                            objectName: "connection-trace-row-" + index
                            row: modelData
                        }
                    }
                }
                Column {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    spacing: 8
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    Text {
                        text: "진행 상태는 실제 서버 기준으로 표시됩니다."
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: root.succeeded ? 82 : 60
            ConnectedExitButtons {
                objectName: "connected-exit-buttons"
                visible: root.succeeded
                anchors.right: parent.right
                exit1Enabled: root.fullExitEnabled
                exit2Enabled: root.parkExitEnabled
                onExit1Requested: root.fullExitRequested()
                onExit2Requested: root.parkExitRequested()
            }
            EndReservationControls {
                visible: root.succeeded && root.endReservation !== null
                anchors.left: parent.left
                hasReservation: root.endReservation ? root.endReservation.hasReservation : false
                timeText: root.endReservation ? root.endReservation.timeText : ""
                setEnabled: root.endReservation ? root.endReservation.setEnabled : false
                cancelEnabled: root.endReservation ? root.endReservation.cancelEnabled : false
                cancelHighlighted: root.endReservation ? root.endReservation.cancelHighlighted : false
                busy: root.endReservation ? root.endReservation.busy : false
                onSetRequested: root.endReservation.setEndReservation()
                onCancelRequested: root.endReservation.cancelEndReservation()
            }
            Row {
                visible: root.failed
                anchors.right: parent.right
                spacing: 12
                TimeSyncButton {
                    visible: root.view.showTimeSync
                    onActivated: root.timeSyncRequested()
                }
                BackToLobbyButton {
                    onActivated: root.backToLobbyRequested()
                }
            }
            Row {
                visible: root.view.state === ConnectionView.State.Progress
                anchors.fill: parent
                spacing: 14
                Text {
                    width: parent.width - 205 - 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "접속 준비 중에는 중복 실행을 막고 있습니다."
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
                Rectangle {
                    objectName: "connection-progress-wait-message"
                    width: 205
                    height: 60
                    color: Theme.panel
                    border.color: Theme.panelBorder
                    Text {
                        anchors.centerIn: parent
                        text: "잠시만 기다려 주세요."
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
