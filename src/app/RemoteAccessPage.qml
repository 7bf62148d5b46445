import QtQuick
import Kavnir

// The remote-access tab: the login form, the lobby or the connection screen, chosen by
// the controller's view index. The form and the lobby stay mounted (the lobby from right
// after the first frame); only the chosen one shows.
Rectangle {
    id: root

    required property LauncherController controller
    required property bool firstFrameDrawn
    readonly property LoginPageBinding loginPage: controller.loginPage
    readonly property WaitQueue waitQueue: controller.waitQueue
    readonly property int view: controller.viewIndex === 1 || controller.viewIndex === 2
                                ? controller.viewIndex : 0

    color: Theme.background

    function takePendingFocus() {
        if (!loginForm.visible)
            return
        if (loginPage.pendingFocus === "member-id") {
            loginForm.focusLoginId()
            loginPage.focusTaken()
        } else if (loginPage.pendingFocus === "password") {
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
        visible: root.view === 0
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
        visible: root.view === 1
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

                onConnectNowRequested: root.waitQueue.requestConnectNow()
                onCancelQueueRequested: root.waitQueue.confirmCancelQueueReservation()
                onExitKeepingQueueRequested: root.waitQueue.exitKeepingQueueReservation()
                onBackRequested: root.loginPage.logout()
                onConnectRequested: root.controller.requestConnect()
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
        active: root.view === 2
        visible: active
        enabled: active
        sourceComponent: Component {
            ConnectionScreen {
                objectName: "connection-screen"
                view: root.controller.sessionPage.view
                onBackToLobbyRequested: root.controller.sessionPage.backToLobby()
                onNoticePrimaryRequested: {
                    if (view.pane === "serverEnded")
                        root.controller.sessionEnd.reconnectAfterServerEnd()
                }
                onNoticeSecondaryRequested: {
                    if (view.pane === "serverEnded")
                        root.controller.sessionEnd.exitAfterServerEnd()
                }
                onTimeSyncRequested: root.controller.sessionPage.resyncClock()
                inquiriesAvailable: true
                onFailureInquiryRequested: root.controller.inquiry.openInquiry("failure")
                onGeneralInquiryRequested: root.controller.inquiry.openInquiry("general")
            }
        }
    }

    CancelQueueDialog {
        id: cancelQueueDialog
        objectName: "wait-queue-cancel-dialog"
        onAnswered: yes => root.waitQueue.answerCancelQuestion(yes)
    }

    Connections {
        target: root.waitQueue
        function onChanged() {
            if (root.waitQueue.cancelQuestionOpen && !cancelQueueDialog.visible)
                cancelQueueDialog.open()
        }
    }
}
