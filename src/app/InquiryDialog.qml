import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Kavnir

// The customer inquiry: who asks and about what, the question and the send. A click
// beside it does not close it.
Popup {
    id: root
    objectName: "customer-inquiry-dialog"

    required property InquiryBinding binding

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 24
    visible: binding.dialogOpen

    onOpened: {
        question.text = binding.initialQuestion
        question.forceActiveFocus()
    }

    background: Rectangle {
        color: Theme.panel
        border.color: Theme.panelBorder
    }

    component InfoRow: Row {
        property string label
        property string value
        spacing: 10
        Text {
            width: 80
            text: parent.label
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Text {
            text: parent.value
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }

    contentItem: Column {
        spacing: 8
        Text {
            text: root.binding.title
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }
        InfoRow { label: "회원이름:"; value: root.binding.customerName }
        InfoRow { label: "회원전화:"; value: root.binding.phone }
        InfoRow { label: "회원ID:"; value: root.binding.memberId }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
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
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        TextArea {
            id: question
            objectName: "customer-inquiry-question-input"
            width: parent.width
            height: 4 * 22 + 16
            enabled: !root.binding.sending
            wrapMode: TextEdit.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            background: Rectangle {
                color: Theme.inputFill
                border.color: question.activeFocus ? Theme.accent : Theme.divider
            }
            // The field takes no 1001st character.
            onTextChanged: if (length > 1000) remove(1000, length)
        }
        Text {
            objectName: "customer-inquiry-error"
            visible: root.binding.error !== ""
            text: root.binding.error
            color: Theme.error
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Row {
            spacing: 10
            PageButton {
                objectName: "customer-inquiry-cancel-button"
                text: "취소(닫기)"
                enabled: !root.binding.sending
                onClicked: root.binding.cancel()
            }
            PageButton {
                objectName: "customer-inquiry-send-button"
                primary: true
                text: root.binding.sending ? "전송 중..." : "보내기(OK)"
                enabled: !root.binding.sending
                onClicked: root.binding.send(question.text)
            }
        }
    }
}
