import QtQuick
import QtQuick.Controls
import Kavnir

// Shown while the other computer is asked to close its stream. Neither a click outside
// nor Escape closes it; its one button gives the wait up and keeps the request.
Popup {
    id: dialog

    property bool shown: false
    property string statusText

    signal cancelled()

    objectName: "handoff-release-wait-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 28

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    background: Rectangle {
        color: Theme.panel
        radius: Theme.cornerRadius
        border.width: 1.5
        border.color: Theme.secondaryAccent
    }

    contentItem: Column {
        spacing: 18

        Text {
            text: "기존 컴퓨터 안전 해제 확인 중"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.displaySmallSize
            font.weight: Theme.displayWeight
        }

        ProgressBar {
            objectName: "handoff-release-wait-progress"
            width: dialog.availableWidth
            indeterminate: true
        }

        Text {
            objectName: "handoff-release-wait-text"
            width: dialog.availableWidth
            text: dialog.statusText
            color: Theme.text
            wrapMode: Text.Wrap
            lineHeight: Theme.bodyMediumLineHeight
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(Theme.bodyMediumSize)
        }

        Text {
            width: dialog.availableWidth
            text: "기존 컴퓨터가 응답하지 않으면 세션을 강제로 가져오지 않습니다."
            color: Theme.textMuted
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(Theme.bodySmallSize)
        }

        Rectangle {
            objectName: "handoff-release-wait-cancel-button"
            anchors.right: parent.right
            width: 190
            height: 48
            color: cancelHover.hovered ? Theme.surface : "transparent"
            border.width: Theme.outlinedButtonBorderWidth
            border.color: cancelHover.hovered ? Theme.outlinedButtonBorderHovered
                                              : Theme.outlinedButtonBorder

            Text {
                anchors.centerIn: parent
                text: "취소(요청 보존)"
                color: Theme.outlinedButtonText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.labelSize
                font.weight: Font.Bold
            }
            HoverHandler { id: cancelHover }
            TapHandler { onTapped: dialog.cancelled() }
        }
    }
}
