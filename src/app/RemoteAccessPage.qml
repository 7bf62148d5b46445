import QtQuick
import Kavnir

// The remote-access tab: the login form, the lobby or the connection screen, chosen by
// the controller's view index. The form and the lobby stay mounted (the lobby from right
// after the first frame); only the chosen one shows.
Rectangle {
    id: root

    required property LauncherController controller
    required property bool firstFrameDrawn
    readonly property MemberLogin loginPage: controller.loginPage
    readonly property WaitQueue waitQueue: controller.waitQueue
    readonly property ParkingBinding parking: controller.parking
    readonly property int view: controller.viewIndex === LauncherView.Lobby
                                || controller.viewIndex === LauncherView.Connection
                                ? controller.viewIndex : LauncherView.Login

    color: Theme.background

    function takePendingFocus() {
        if (!loginForm.visible)
            return
        if (loginPage.pendingFocus === LoginField.MemberId) {
            loginForm.focusLoginId()
            loginPage.focusTaken()
        } else if (loginPage.pendingFocus === LoginField.Password) {
            loginForm.focusPassword()
            loginPage.focusTaken()
        }
    }

    Connections {
        target: root.loginPage
        function onChanged() {
            root.takePendingFocus()
        }
    }

    LoginForm {
        id: loginForm
        anchors.fill: parent
        visible: root.view === LauncherView.Login
        enabled: visible
        onVisibleChanged: root.takePendingFocus()

        loginId: root.loginPage.loginId
        password: root.loginPage.password
        loginInFlight: root.loginPage.loginInFlight
        rememberPassword: root.loginPage.rememberPassword
        loginMessage: root.loginPage.loginMessage
        retryCountdown: root.loginPage.retryCountdown

        onLoginIdEdited: text => root.loginPage.loginIdEdited(text)
        onPasswordEdited: text => root.loginPage.passwordEdited(text)
        onSubmitLogin: root.loginPage.submitLogin()
        onRememberToggled: root.loginPage.toggleRememberPassword()
        onSignUpRequested: root.loginPage.openSignUp()
    }

    Loader {
        anchors.fill: parent
        visible: root.view === LauncherView.Lobby
        enabled: visible
        active: root.firstFrameDrawn
        sourceComponent: Component {
            LobbyPage {
                memberId: root.controller.memberId
                displayName: root.controller.displayName
                gameName: root.controller.gameName
                remainingTime: root.controller.remainingTime
                backEnabled: root.controller.lobbyBackEnabled && !root.waitQueue.operationRunning
                connecting: root.controller.connectionStarting
                gameMode: root.controller.gameMode
                allowedModes: root.controller.allowedGameModes
                modeLocked: root.controller.gameModeLocked
                presetId: root.controller.streamingPreset
                connectionStarting: root.controller.connectionStarting
                queueActive: root.waitQueue.active
                seatOffered: root.waitQueue.offered
                queueStatus: root.waitQueue.status
                queueLabel: root.waitQueue.label
                queuePosition: root.waitQueue.position
                offerCountdownText: ViewFormat.offerCountdown(root.waitQueue.offerClockKnown,
                                                              root.waitQueue.offerRemainingMs)
                queueBusy: root.waitQueue.operationRunning || root.controller.connectionStarting
                hasTicket: root.parking.hasTicket
                parkedState: root.parking.parkedState
                parkedConfirmed: root.parking.parkedConfirmed
                checking: root.parking.checking
                recovering: root.parking.recovering
                blocking: root.parking.blocking
                ticketMemberId: root.parking.ticketMemberId
                parkedStatusMessage: root.parking.statusMessage
                retentionDeadline: root.parking.retentionDeadline

                onConnectNowRequested: root.waitQueue.requestConnectNow()
                onCancelQueueRequested: root.waitQueue.confirmCancelQueueReservation()
                onExitKeepingQueueRequested: root.waitQueue.exitKeepingQueueReservation()
                // Both exits of a kept seat belong to the parking flows.
                parkedExitAvailable: !!root.controller.parking
                onEndParkedSessionRequested: {
                    if (root.controller.parking)
                        root.controller.parking.endParkedSessionFromLobby()
                }
                onParkExitRequested: {
                    if (root.controller.parking)
                        root.controller.parking.parkExitFromLobby()
                }
                onBackRequested: root.loginPage.logout()
                onConnectRequested: root.parking.runLobbyAction()
                onGameModeChosen: mode => root.controller.chooseGameMode(mode)
                onPresetChosen: presetId => root.controller.chooseStreamingPreset(presetId)
            }
        }
    }

    // View 2: the connection screen of the member's remote session.
    Loader {
        id: connectionScreenSlot
        objectName: "connection-screen-slot"
        anchors.fill: parent
        active: root.view === LauncherView.Connection
        visible: active
        enabled: active
        sourceComponent: Component {
            ConnectionScreen {
                objectName: "connection-screen"
                view: root.controller.sessionPage.view
                endReservation: root.controller.endReservation
                onBackToLobbyRequested: root.controller.sessionPage.backToLobby()
                parkAvailable: !!root.controller.parking
                onNoticePrimaryRequested: {
                    if (view.pane === ConnectionView.Pane.ServerEnded)
                        root.controller.sessionEnd.reconnectAfterServerEnd()
                    else if (view.pane === ConnectionView.Pane.RemoteScreenClosed)
                        root.controller.remoteScreen.reopen()
                    else if (view.pane === ConnectionView.Pane.Reassignment)
                        root.controller.alternateSeat.retryWithAlternateSeat()
                }
                onNoticeSecondaryRequested: {
                    if (view.pane === ConnectionView.Pane.ServerEnded)
                        root.controller.sessionEnd.exitAfterServerEnd()
                    else if (view.pane === ConnectionView.Pane.RemoteScreenClosed)
                        root.controller.remoteScreen.exitFromNotice()
                    else if (view.pane === ConnectionView.Pane.Reassignment)
                        root.controller.sessionEnd.exitFromReassignment()
                }
                onNoticeParkRequested: {
                    if (view.pane === ConnectionView.Pane.RemoteScreenClosed && root.controller.parking)
                        root.controller.parking.parkAndExit()
                }
                fullExitEnabled: root.controller.programExit.connectedFullExitEnabled
                parkExitEnabled: !!root.controller.parking && root.controller.parking.parkOffered
                onFullExitRequested: root.controller.sessionEnd.exitConnectedProgram()
                onParkExitRequested: {
                    if (root.controller.parking)
                        root.controller.parking.parkAndExit()
                }
                onTimeSyncRequested: root.controller.sessionPage.resyncClock()
                inquiriesAvailable: true
                onFailureInquiryRequested: root.controller.inquiry.openInquiry("failure")
                onGeneralInquiryRequested: root.controller.inquiry.openInquiry("general")
            }
        }
    }

    DialogLoader {
        wanted: root.controller.endReservation.dialogOpen
        sourceComponent: EndReservationDialog {
            binding: root.controller.endReservation
        }
    }

    DialogLoader {
        wanted: root.controller.endReservation.cancelQuestionOpen
        sourceComponent: EndReservationCancelDialog {
            binding: root.controller.endReservation
        }
    }

    DialogLoader {
        id: cancelQueueSlot
        wanted: root.waitQueue.cancelQuestionOpen
        sourceComponent: CancelQueueDialog {
            objectName: "wait-queue-cancel-dialog"
            onAnswered: yes => root.waitQueue.answerCancelQuestion(yes)
            function follow() {
                if (root.waitQueue.cancelQuestionOpen && !visible)
                    open()
            }
            Component.onCompleted: follow()
        }
    }

    Connections {
        target: root.waitQueue
        function onChanged() {
            if (cancelQueueSlot.item)
                cancelQueueSlot.item.follow()
        }
    }
}
