import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Kavnir

// Asks for the six-digit code the service sent to the member's phone to take a seat over
// from another computer. A click outside does not close it; only the two buttons (and
// Enter with six digits) answer. `answered` carries the code, or "" for a cancel.
Popup {
    id: root

    property string maskedPhone
    property date expiresAt

    signal answered(string code)

    property string answer: ""

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 480
    padding: 0
    closePolicy: Popup.NoAutoClose
    onOpened: {
        answer = ""
        codeField.text = ""
        codeField.forceActiveFocus()
    }
    onClosed: answered(answer)

    function submit() {
        if (!HandoffOtpFormat.isComplete(codeField.text))
            return
        answer = codeField.text
        close()
    }

    background: Rectangle {
        color: Theme.inputFill
        border.color: Theme.panelBorder
        border.width: 1.5
    }

    contentItem: Column {
        padding: 26
        spacing: 18

        Text {
            text: "SMS 인증번호 확인"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Black
        }
        Text {
            objectName: "handoff-otp-prompt"
            width: root.width - 52
            wrapMode: Text.Wrap
            text: HandoffOtpFormat.promptText(root.maskedPhone, root.expiresAt)
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        TextField {
            id: codeField
            objectName: "handoff-otp-field"
            width: root.width - 52
            maximumLength: 6
            echoMode: TextInput.Password
            passwordCharacter: "●"
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 22
            onTextEdited: {
                const digits = HandoffOtpFormat.keptDigits(text)
                if (digits !== text)
                    text = digits
            }
            onAccepted: root.submit()
            background: Rectangle {
                implicitHeight: 48
                color: Theme.surface
                border.color: codeField.activeFocus ? Theme.accent : Theme.panelBorder
                border.width: Theme.inputFocusedBorderWidth
            }
        }
        Row {
            spacing: 12
            anchors.right: parent.right
            anchors.rightMargin: 26

            Button {
                id: cancelButton
                objectName: "handoff-otp-cancel-button"
                flat: true
                text: "취소"
                onClicked: root.close()
                contentItem: Text {
                    text: cancelButton.text
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 100
                    implicitHeight: 44
                    color: cancelButton.hovered ? Theme.surface : "transparent"
                }
            }
            Button {
                id: submitButton
                objectName: "handoff-otp-submit-button"
                text: "인증하고 이어하기"
                enabled: HandoffOtpFormat.isComplete(codeField.text)
                onClicked: root.submit()
                contentItem: Text {
                    text: submitButton.text
                    color: submitButton.enabled ? Theme.textOnAccent : Theme.disabledText
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Black
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 170
                    implicitHeight: 44
                    color: !submitButton.enabled ? Theme.disabledFill
                           : (submitButton.down ? Theme.accentPressed
                              : (submitButton.hovered ? Theme.accentHovered : Theme.accent))
                }
            }
        }
    }
}
