import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// Asks for the six-digit code the service sent to the member's phone to take a seat over
// from another computer. A click outside does not close it; only the two buttons answer,
// Escape as the cancel and Enter as the send once six digits are in. `answered` carries
// the code, or "" for a cancel.
ModalDialog {
    id: root

    property string maskedPhone
    property date expiresAt

    signal answered(string code)

    property string answer: ""

    width: 500
    frameColor: Theme.secondaryAccent
    frameWidth: 1.5
    initialFocus: codeField
    cancelButton: otpCancelButton
    defaultButton: submitButton
    onOpened: {
        answer = ""
        codeField.text = ""
    }
    onClosed: answered(answer)

    function submit() {
        if (!HandoffOtpFormat.isComplete(codeField.text))
            return
        answer = codeField.text
        close()
    }

    DialogHeader {
        title: "SMS 인증번호 확인"
        icon: "☎"
        accent: Theme.secondaryAccent
        bottomPadding: 16
    }
    Text {
        objectName: "handoff-otp-prompt"
        width: parent.width
        wrapMode: Text.Wrap
        bottomPadding: 16
        text: HandoffOtpFormat.promptText(root.maskedPhone, root.expiresAt)
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    ThemedTextField {
        id: codeField
        objectName: "handoff-otp-field"
        width: parent.width
        implicitHeight: 50
        maximumLength: 6
        echoMode: TextInput.Password
        passwordCharacter: "●"
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
        font.pixelSize: 22
        onTextEdited: {
            const digits = HandoffOtpFormat.keptDigits(text)
            if (digits !== text)
                text = digits
        }
    }
    Item { width: 1; height: 24 }
    DialogButtonRow {
        width: parent.width

        ActionButton {
            id: otpCancelButton
            objectName: "handoff-otp-cancel-button"
            width: 120
            height: 50
            family: "outlined"
            text: "취소"
            onActivated: root.close()
        }

        trailing: ActionButton {
            id: submitButton
            objectName: "handoff-otp-submit-button"
            width: 190
            height: 50
            family: "filled"
            text: "인증하고 이어하기"
            enabled: HandoffOtpFormat.isComplete(codeField.text)
            onActivated: root.submit()
        }
    }
}
