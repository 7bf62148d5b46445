import QtQuick
import Kavnir

// The main page: the sidebar, a divider and the page of the chosen tab. All six pages
// stay mounted; a hidden one neither shows nor takes input or focus.
Item {
    id: root
    objectName: "main-workspace-with-sidebar"

    required property LauncherController controller
    // Hidden pages are built once the first frame is drawn.
    required property bool firstFrameDrawn

    NoticeBinding {
        id: notices
        notifier: root.controller.notifier
    }
    AdminTestConsole {
        id: adminConsole
        objectName: "admin-test-console-state"
    }
    SupportBinding {
        id: supportBinding
        notifier: root.controller.notifier
    }

    Sidebar {
        id: sidebar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        controller: root.controller
    }

    Rectangle {
        id: divider
        anchors.left: sidebar.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.divider
    }

    Item {
        id: pages
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true

        RemoteAccessPage {
            anchors.fill: parent
            visible: root.controller.tabIndex === LauncherView.RemoteAccessTab
            enabled: visible
            controller: root.controller
            firstFrameDrawn: root.firstFrameDrawn
        }
        NoticePageView {
            objectName: "notices-page"
            viewKey: "notices-page"
            anchors.fill: parent
            visible: root.controller.tabIndex === LauncherView.NoticesTab
            enabled: visible
            page: notices.noticesPage
            firstFrameDrawn: root.firstFrameDrawn
        }
        NoticePageView {
            objectName: "features-page"
            viewKey: "features-page"
            anchors.fill: parent
            visible: root.controller.tabIndex === LauncherView.FeaturesTab
            enabled: visible
            page: notices.featuresPage
            firstFrameDrawn: root.firstFrameDrawn
        }
        Loader {
            objectName: "support-page"
            anchors.fill: parent
            visible: root.controller.tabIndex === LauncherView.SupportTab
            enabled: visible
            active: root.firstFrameDrawn
            sourceComponent: Component {
                SupportPage {
                    support: supportBinding
                }
            }
        }
        Loader {
            anchors.fill: parent
            visible: root.controller.tabIndex === LauncherView.SessionLogTab
            enabled: visible
            active: root.firstFrameDrawn
            sourceComponent: Component {
                SessionLogPage {
                    totalEvents: root.controller.sessionLog.totalEvents
                    remoteCloseEvents: root.controller.sessionLog.remoteCloseEvents
                    warningEvents: root.controller.sessionLog.warningEvents
                    errorEvents: root.controller.sessionLog.errorEvents
                    // Only while shown: a hidden page would lay the whole log out again
                    // for every new entry.
                    logText: visible ? root.controller.sessionLog.text : ""
                    staff: root.controller.staff
                    onCopyAllRequested: root.controller.sessionLog.copyAll()
                }
            }
        }
        Loader {
            objectName: "admin-test-console"
            anchors.fill: parent
            visible: root.controller.tabIndex === LauncherView.StaffTab
            enabled: visible
            active: root.firstFrameDrawn
            sourceComponent: Component {
                AdminTestConsolePage {
                    testConsole: adminConsole
                }
            }
        }
    }
}
