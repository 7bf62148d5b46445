import QtQuick
import Kavnir

// The lobby's connect button. It only shows its inputs; the lobby decides which
// operation a press starts and says whether there is one through hasAction.
HoverFillButton {
    id: root

    property bool connecting: false
    property bool checking: false
    property bool recovering: false
    property bool parked: false
    property bool verify: false

    readonly property var look: ViewFormat.remoteConnectButtonState(connecting, checking,
                                                                     recovering, parked, verify,
                                                                     actionWired)
    // Whether the lobby wired an operation to this button.
    property bool actionWired: true

    objectName: "login-lobby-remote-button"
    fillKey: "login-lobby-remote-fill"
    hasAction: look.enabled
    idleFill: look.idleFill
    hoverFill: look.hoverFill
    pressedFill: look.pressedFill
    borderColor: look.borderColor
    borderWidth: 1
    pressedContentOffset: 2
    accessibleName: look.caption

    Row {
        anchors.centerIn: parent
        spacing: 18

        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.look.savedSeatIcon ? "★" : "▶"
            color: root.look.textColor
            size: 46
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                text: root.look.caption
                color: root.look.textColor
                opacity: 0.75
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Black
                font.letterSpacing: 1.5
            }

            Text {
                objectName: "login-lobby-remote-text-spans"
                text: root.look.mainText + root.look.secondSpan
                color: root.look.textColor
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.Black
                lineHeight: 1.1
            }

            Text {
                text: root.look.footer
                color: root.look.textColor
                opacity: 0.7
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                font.letterSpacing: 1.2
            }
        }
    }
}
