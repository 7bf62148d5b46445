import QtQuick
import Kavnir

// The modal dialogs of taking a seat over from another computer, each shown while the
// hand-over waits on it.
Item {
    id: dialogs

    required property var binding

    HandoffConfirmDialog {
        shown: dialogs.binding.confirmOpen
        text: dialogs.binding.confirmText
        onAnswered: yes => dialogs.binding.answerConfirmation(yes)
    }

    HandoffOtpDialog {
        id: codeDialog
        objectName: "handoff-otp-dialog"
        maskedPhone: dialogs.binding.maskedPhone
        expiresAt: dialogs.binding.codeExpiresAt
        // Every close answers; the binding ignores a close it did not ask for.
        onAnswered: code => dialogs.binding.answerCode(code)

        function follow() {
            if (dialogs.binding.codeOpen && !visible)
                open()
            else if (!dialogs.binding.codeOpen && visible)
                close()
        }
        Component.onCompleted: follow()
    }

    Connections {
        target: dialogs.binding
        function onChanged() {
            codeDialog.follow()
        }
    }

    HandoffReleaseWaitDialog {
        shown: dialogs.binding.releaseWaitOpen
        statusText: dialogs.binding.releaseWaitText
        onCancelled: dialogs.binding.cancelReleaseWait()
    }
}
