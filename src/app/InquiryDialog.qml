import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// The customer inquiry: who asks and about what, the question and the send. A click
// beside it does not close it; Escape closes it with no while nothing is being sent.
// Enter writes a new line in the question, and sends from anywhere else.
ModalDialog {
    id: root
    objectName: "customer-inquiry-dialog"

    required property InquiryBinding binding

    width: 560
    padding: 26
    shown: binding.dialogOpen
    initialFocus: question
    cancelButton: closeButton
    defaultButton: sendButton

    onOpened: question.text = binding.initialQuestion

    component InfoRow: Row {
        property string label
        property string value
        spacing: 10
        height: 22
        Text {
            width: 80
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.value
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }

    Text {
        text: root.binding.title
        color: Theme.accent
        bottomPadding: 12
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.ExtraBold
    }
    InfoRow { label: "회원이름:"; value: root.binding.customerName }
    InfoRow { label: "회원전화:"; value: root.binding.phone }
    InfoRow { label: "회원ID:"; value: root.binding.memberId }
    Item {
        width: parent.width
        height: 13
        Rectangle { anchors.centerIn: parent; width: parent.width; height: 1; color: Theme.divider }
    }
    InfoRow { label: "상담구분:"; value: root.binding.category }
    InfoRow {
        objectName: "customer-inquiry-support-code"
        visible: root.binding.failureKind
        label: "오류코드:"
        value: String(root.binding.supportCode)
    }
    Text {
        text: "질문내용:"
        color: Theme.textMuted
        topPadding: 8
        bottomPadding: 6
        font.family: Theme.fontFamily
        font.pixelSize: 13
    }
    ThemedScrollView {
        width: parent.width
        height: 4 * 22 + 18
        TextArea {
            id: question
            objectName: "customer-inquiry-question-input"
            enabled: !root.binding.sending
            wrapMode: TextEdit.Wrap
            color: Theme.text
            selectionColor: Theme.secondaryAccent
            selectedTextColor: Theme.background
            font.family: Theme.fontFamily
            font.pixelSize: 14
            padding: 9
            background: Rectangle {
                color: Theme.inputFill
                border.width: question.activeFocus ? Theme.inputFocusedBorderWidth : 1
                border.color: root.binding.error !== "" ? Theme.error
                            : question.activeFocus ? Theme.accent : Theme.divider
            }
            // The field takes no 1001st character.
            onTextChanged: {
                if (length > 1000)
                    remove(1000, length)
                root.binding.questionEdited(text)
            }
        }
    }
    Text {
        objectName: "customer-inquiry-error"
        visible: root.binding.error !== ""
        width: parent.width
        text: root.binding.error
        color: Theme.error
        topPadding: 6
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Bold
    }
    Item { width: 1; height: 20 }
    DialogButtonRow {
        width: parent.width

        ActionButton {
            id: closeButton
            objectName: "customer-inquiry-cancel-button"
            width: 130
            height: 50
            family: "outlined"
            text: "취소(닫기)"
            enabled: !root.binding.sending
            onActivated: root.binding.cancel()
        }

        trailing: ActionButton {
            id: sendButton
            objectName: "customer-inquiry-send-button"
            width: 170
            height: 50
            family: "filled"
            text: root.binding.sending ? "전송 중..." : "보내기(OK)"
            busy: root.binding.sending
            enabled: !root.binding.sending
            onActivated: root.binding.send(question.text)
        }
    }
}
