import QtQuick
import Kavnir

// The login page: a promotional column and the member's login card. The texts of the
// fields live with whoever wires the page; every edit and press is a signal.
Item {
    id: root

    property string loginId: ""
    property string password: ""
    property bool loginInFlight: false
    property bool rememberPassword: false
    property string loginMessage: ""
    property int retryCountdown: 0

    readonly property var loginButton: ViewFormat.loginButtonState(loginInFlight, retryCountdown)

    signal loginIdEdited(string text)
    signal passwordEdited(string text)
    signal submitLogin
    signal rememberToggled
    signal signUpRequested

    function focusLoginId() {
        idField.forceActiveFocus()
    }

    function focusPassword() {
        passwordField.forceActiveFocus()
        passwordField.cursorPosition = passwordField.text.length
    }

    // The wiring may clean what was typed; the field always shows the kept text.
    onLoginIdChanged: if (idField.text !== loginId) idField.text = loginId
    onPasswordChanged: if (passwordField.text !== password) passwordField.text = password

    component FieldLabel: Text {
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Bold
    }

    component LoginField: ThemedTextField {
        implicitHeight: 46
    }

    component FeatureCard: Rectangle {
        property string number
        property string title
        property string line
        height: 96
        color: Theme.inputFill
        border.color: Theme.divider
        border.width: 1
        Column {
            anchors.fill: parent
            anchors.margins: 14
            spacing: 5
            Text {
                text: number
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Black
            }
            Text {
                text: title
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Black
                font.letterSpacing: 0.8
            }
            Text {
                width: parent.width
                text: line
                color: Theme.textMuted
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }

    Item {
        id: promo
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 32
        width: (root.width - 64 - 28) * 6 / 10

        Column {
            spacing: 16

            Row {
                spacing: 8
                StatusDot {
                    anchors.verticalCenter: parent.verticalCenter
                    side: 7
                    color: Theme.accent
                }
                Text {
                    text: "REMOTE PLAY NETWORK / ONLINE"
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Black
                    font.letterSpacing: 1.6
                }
            }
            Text {
                text: "PLAY\nANYWHERE."
                color: Theme.text
                lineHeight: 0.95
                font.family: Theme.fontFamily
                font.pixelSize: 64
                font.weight: Font.Black
                font.letterSpacing: -1
            }
            Rectangle {
                width: 56
                height: 4
                color: Theme.accent
            }
            Text {
                text: "가입한 게임과 PC를 안전하게 연결합니다.\n접속 성공이 확인된 뒤에만 이용시간이 시작됩니다."
                color: Theme.textSecondary
                lineHeight: 1.4
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
        }

        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10
            readonly property real cardWidth: (width - 2 * spacing) / 3

            FeatureCard {
                width: parent.cardWidth
                number: "01"
                title: "FAST CONNECT"
                line: "최적 좌석 자동 배정"
            }
            FeatureCard {
                width: parent.cardWidth
                number: "02"
                title: "LIVE STATUS"
                line: "실시간 세션 감시"
            }
            FeatureCard {
                width: parent.cardWidth
                number: "03"
                title: "QUICK REOPEN"
                line: "같은 PC 즉시 재연결"
            }
        }
    }

    BorderedPanel {
        id: card
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 32
        width: (root.width - 64 - 28) * 4 / 10
        padding: 24
        fillColor: "#0B0D0F"
        borderColor: Theme.divider

        Column {
            width: card.width - 2 * card.padding
            spacing: 10

            Text {
                text: "MEMBER ACCESS"
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Black
                font.letterSpacing: 1.7
            }
            Text {
                text: "로그인"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 26
                font.weight: Font.Black
            }
            Text {
                width: parent.width
                text: "KAVNIR 계정으로 원격 서비스를 시작하세요."
                color: Theme.textMuted
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }

            FieldLabel { text: "아이디" }
            LoginField {
                id: idField
                objectName: "login-id-field"
                width: parent.width
                placeholderText: "가입한 ID"
                maximumLength: 15
                text: root.loginId
                onTextEdited: {
                    root.loginIdEdited(text)
                    if (text !== root.loginId)
                        text = root.loginId
                }
                onAccepted: root.focusPassword()
            }

            FieldLabel { text: "비밀번호" }
            LoginField {
                id: passwordField
                objectName: "login-password-field"
                width: parent.width
                placeholderText: "비밀번호 입력"
                echoMode: TextInput.Password
                passwordCharacter: "•"
                text: root.password
                onTextEdited: {
                    root.passwordEdited(text)
                    if (text !== root.password)
                        text = root.password
                }
                onAccepted: root.submitLogin()
            }

            Item {
                width: parent.width
                height: 30

                // The flag lives with the wiring; a press on the box or its label only
                // asks to toggle it.
                ThemedCheckBox {
                    id: rememberBox
                    objectName: "login-remember-checkbox"
                    anchors.verticalCenter: parent.verticalCenter
                    checked: root.rememberPassword
                    hasAction: !root.loginInFlight
                    text: "비밀번호 저장"
                    onToggled: root.rememberToggled()
                }
                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "다음 실행 시 자동 입력"
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }

            Rectangle {
                visible: root.loginMessage.length > 0
                width: parent.width
                height: visible ? messageText.implicitHeight + 20 : 0
                color: "#2A0E10"

                Rectangle {
                    width: 3
                    height: parent.height
                    color: Theme.error
                }
                Text {
                    id: messageText
                    objectName: "login-message-text"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    anchors.rightMargin: 10
                    text: root.loginMessage
                    color: "#FFB3B3"
                    wrapMode: Text.WordWrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }

            ActionButton {
                id: loginButton
                objectName: "login-start-button"
                width: parent.width
                height: 50
                family: "filled"
                icon: root.loginButton.enabled ? "▶" : ""
                text: root.loginButton.text
                textSize: 16
                textWeight: Font.Black
                busy: root.loginButton.spinner
                spinnerKey: "login-start-spinner"
                enabled: root.loginButton.enabled
                onActivated: root.submitLogin()
            }

            SignUpButton {
                width: parent.width
                hasAction: !root.loginInFlight
                onActivated: root.signUpRequested()
            }

            Text {
                width: parent.width
                text: "처음 사용자님은 [회원가입]후 이용해 주세요."
                color: Theme.textMuted
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }
}
