import QtQuick
import Kavnir

// The sidebar: the menu, then the support card or, while a member is logged in, the
// member's account card.
Rectangle {
    id: root

    required property LauncherController controller

    width: 220
    color: "#08090A"

    Column {
        id: menu
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 22

        Text {
            x: 20
            height: 34
            text: "MAIN MENU"
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.5
        }

        Repeater {
            model: root.controller.sidebarEntries

            Column {
                required property var modelData
                width: menu.width

                Rectangle {
                    visible: modelData.dividerBefore
                    x: 20
                    width: parent.width - 40
                    height: visible ? 1 : 0
                    color: Theme.divider
                }
                SidebarMenuEntry {
                    objectName: "sidebar-tab-" + modelData.tab
                    width: parent.width
                    icon: modelData.icon
                    label: modelData.label
                    selected: root.controller.tabIndex === modelData.tab
                    onActivated: root.controller.selectTab(modelData.tab)
                }
            }
        }
    }

    Item {
        id: cards
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        height: Math.max(supportCard.implicitHeight, accountCard.implicitHeight)

        SupportCard {
            id: supportCard
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            supportPhone: root.controller.supportPhone
            opacity: root.controller.loggedIn ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
        AccountCard {
            id: accountCard
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            memberId: root.controller.memberId
            displayName: root.controller.displayName
            gameName: root.controller.gameName
            remainingTime: root.controller.remainingTime
            timeCheckInFlight: root.controller.seat.timeCheckInFlight
            heartbeatInFlight: root.controller.seat.heartbeatInFlight
            onElapsedCheckRequested: root.controller.sessionPage.checkServerTime(true)
            onRemainingCheckRequested: root.controller.sessionPage.checkServerTime(false)
            opacity: root.controller.loggedIn ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
    }
}
