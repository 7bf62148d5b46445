import QtQuick
import QtQuick.Controls
import Kavnir

// The main window's page, holding the controller that every screen binds to: the title
// bar over the workspace, inside the window's 1 px border.
Item {
    id: home
    objectName: "launcher-home"

    // The pages the first frame does not show are built on the turn after it, so that
    // the window appears sooner; from then on they stay mounted like the others.
    property bool firstFrameDrawn: false

    function mountRemainingPages() {
        firstFrameDrawn = true
    }

    LauncherController {
        id: controller
        objectName: "launcher-controller"
        window: home.Window.window
    }

    Connections {
        target: home.Window.window
        function onFrameSwapped() {
            controller.onFirstFrame()
            if (!home.firstFrameDrawn)
                Qt.callLater(home.mountRemainingPages)
        }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Theme.background
        border.color: Theme.panelBorder
        border.width: 1

        TitleBar {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 1
            controller: controller
        }

        // The main page and the spectating page; both stay mounted and only the chosen
        // one shows and takes input.
        Item {
            objectName: "hidden-workspace-stack"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.bottom: parent.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            anchors.bottomMargin: 1

            Item {
                objectName: "hidden-main-page"
                anchors.fill: parent
                visible: controller.spectatingPageIndex === LauncherView.Workspace
                enabled: visible

                MainWorkspace {
                    anchors.fill: parent
                    controller: controller
                    firstFrameDrawn: home.firstFrameDrawn
                }
            }

            // Built only while the controller holds a viewer.
            Loader {
                objectName: "hidden-watch-page"
                anchors.fill: parent
                visible: controller.spectatingPageIndex === LauncherView.Watch
                enabled: visible
                active: controller.watchViewport !== null
                sourceComponent: WatchWorkspacePage {
                    viewport: controller.watchViewport
                    reopenAllowed: controller.watch.reopenAllowed
                    closeAllowed: controller.watch.closeAllowed
                    onCloseRequested: controller.watch.closeSpectating()
                    onLeaveForStreamRequested: controller.watch.leaveForStream()
                }
            }
        }
    }

    // The full-window pages of the account services, over the title bar and the
    // workspace but inside the window's border; each is built while it is open, so it
    // starts from scratch every time.
    Loader {
        anchors.fill: parent
        anchors.margins: 1
        active: controller.signUp.open
        sourceComponent: SignUpPage {
            binding: controller.signUp
        }
    }
    Loader {
        anchors.fill: parent
        anchors.margins: 1
        active: controller.charge.open
        sourceComponent: TimeCreditScreen {
            binding: controller.charge
        }
    }
    DialogLoader {
        wanted: controller.inquiry.dialogOpen
        sourceComponent: InquiryDialog {
            binding: controller.inquiry
        }
    }

    // Toasts float over everything, the scrim of an open dialog included, so that what a
    // flow says while a dialog is up is not hidden behind it.
    ToastLayer {
        parent: home.Overlay.overlay
        anchors.fill: parent
        z: 1000
        toasts: controller.notifier.toasts
    }

    TimedMessageLayer {
        notifier: controller.notifier
        host: home
    }

    DialogLoader {
        wanted: controller.exitConfirmation.open
        sourceComponent: ExitConfirmationDialog {
            objectName: "exit-confirmation-dialog"
            shown: controller.exitConfirmation.open
            view: controller.exitConfirmation.view
            onAnswered: yes => controller.exitConfirmation.answer(yes)
        }
    }

    DialogLoader {
        wanted: controller.handoff.confirmOpen || controller.handoff.codeOpen
                || controller.handoff.releaseWaitOpen
        sourceComponent: HandoffDialogs {
            binding: controller.handoff
        }
    }

    DialogLoader {
        wanted: controller.selfUpdate.downloadDialogOpen
        sourceComponent: UpdateDownloadDialog {
            updates: controller.selfUpdate
        }
    }

    DialogLoader {
        wanted: controller.selfUpdate.noticeOpen
        sourceComponent: UpdateNoticeDialog {
            updates: controller.selfUpdate
        }
    }
}
