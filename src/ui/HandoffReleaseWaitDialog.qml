import QtQuick
import Kavnir

// Shown while the other computer is asked to close its stream. Neither a click outside
// nor Escape closes it; its one button gives the wait up and keeps the request.
ModalDialog {
    id: dialog

    property string statusText

    signal cancelled()

    objectName: "handoff-release-wait-dialog"
    width: 540
    padding: 28
    frameColor: Theme.secondaryAccent
    frameWidth: 1.5

    DialogHeader {
        title: "기존 컴퓨터 안전 해제 확인 중"
        icon: "⇄"
        accent: Theme.secondaryAccent
        titleSize: Theme.displaySmallSize
        bottomPadding: 18
    }

    ThemedProgressBar {
        objectName: "handoff-release-wait-progress"
        width: parent.width
        indeterminate: true
    }
    Item { width: 1; height: 18 }

    Text {
        objectName: "handoff-release-wait-text"
        width: parent.width
        text: dialog.statusText
        color: Theme.text
        wrapMode: Text.Wrap
        lineHeight: Theme.bodyMediumLineHeight
        bottomPadding: 12
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(Theme.bodyMediumSize)
    }

    Text {
        width: parent.width
        text: "기존 컴퓨터가 응답하지 않으면 세션을 강제로 가져오지 않습니다."
        color: Theme.textMuted
        wrapMode: Text.Wrap
        bottomPadding: 22
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(Theme.bodySmallSize)
    }

    DialogButtonRow {
        width: parent.width

        trailing: ActionButton {
            objectName: "handoff-release-wait-cancel-button"
            width: 190
            height: 48
            family: "outlined"
            text: "취소(요청 보존)"
            onActivated: dialog.cancelled()
        }
    }
}
