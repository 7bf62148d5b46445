import QtQuick
import Kavnir

// The login card's sign-up button. It never keeps a hover or press look while a login
// is in flight, so its flags are dropped as soon as it loses its action.
PressableItem {
    id: root

    readonly property var look: ViewFormat.signUpButtonLook(hasAction, hovered, pressed)

    objectName: "account-create-button"
    implicitHeight: 48
    pointerModel: ButtonPointerState.HoverFill
    dropsFlagsWithoutAction: true
    Accessible.role: Accessible.Button
    Accessible.name: "회원가입 (계정 만들기)"
    Accessible.onPressAction: if (root.hasAction) root.activated()

    Rectangle {
        id: shadow
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        color: "#000000"
        opacity: root.look.shadow ? 0.35 : 0
        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: root.look.top
                Behavior on color {
                    ColorAnimation { duration: 200 }
                }
            }
            GradientStop {
                position: 1
                color: root.look.bottom
                Behavior on color {
                    ColorAnimation { duration: 200 }
                }
            }
        }
    }

    Text {
        objectName: "account-create-content"
        anchors.centerIn: parent
        text: "회원가입 (계정 만들기)"
        color: Theme.textOnAccent
        opacity: root.look.labelOpacity
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Black
        transform: Translate {
            y: root.look.labelOffset
            Behavior on y {
                NumberAnimation { duration: 200 }
            }
        }
    }
}
