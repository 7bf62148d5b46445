import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// Which browser opens the homepage; a click beside it, Escape or "취소" closes it with no
// choice, and Enter takes the first browser.
ModalDialog {
    id: root
    objectName: "browser-choice-dialog"

    signal chosen(string browser)
    signal copyRequested

    width: 500
    closePolicy: Popup.CloseOnPressOutside
    cancelButton: cancelChoice
    defaultButton: chromeChoice

    DialogHeader {
        title: "브라우저 선택"
        icon: "↗"
        accent: Theme.secondaryAccent
        bottomPadding: 14
    }
    Text {
        text: "어떤 브라우저로 열까요?"
        color: Theme.textSecondary
        bottomPadding: 18
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    Row {
        id: choices
        width: parent.width
        spacing: 10
        readonly property real choiceWidth: (width - 2 * spacing) / 3

        ActionButton {
            id: chromeChoice
            objectName: "browser-choice-chrome"
            width: choices.choiceWidth
            height: 50
            family: "info"
            text: "Chrome"
            onActivated: {
                root.close()
                root.chosen("chrome")
            }
        }
        ActionButton {
            objectName: "browser-choice-edge"
            width: choices.choiceWidth
            height: 50
            family: "info"
            text: "Edge"
            onActivated: {
                root.close()
                root.chosen("edge")
            }
        }
        ActionButton {
            objectName: "browser-choice-copy"
            width: choices.choiceWidth
            height: 50
            family: "outlined"
            icon: "⎘"
            text: "주소복사"
            onActivated: {
                root.copyRequested()
                root.close()
            }
        }
    }
    Item { width: 1; height: 16 }
    DialogButtonRow {
        width: parent.width

        ActionButton {
            id: cancelChoice
            objectName: "browser-choice-cancel"
            width: 110
            height: 46
            family: "text"
            text: "취소"
            onActivated: root.close()
        }
    }
}
