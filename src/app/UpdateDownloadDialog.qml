import QtQuick
import Kavnir

// The installer download with its progress: modal, never closed by a click beside it,
// back or Escape; after a failure its one button gives up for the manual download.
ModalDialog {
    id: dialog
    required property var updates
    readonly property var progress: updates.download

    objectName: "update-download-dialog"
    width: 500
    padding: 28
    shown: updates.downloadDialogOpen && progress !== null
    defaultButton: manualButton

    Column {
        width: parent.width
        spacing: 14

        Row {
            spacing: 12

            Rectangle {
                width: 40
                height: 40
                radius: 20
                color: "transparent"
                border.width: 2
                border.color: Theme.accent

                IconGlyph {
                    anchors.centerIn: parent
                    glyph: "\u2193"
                    color: Theme.accent
                    size: 22
                }
            }

            Column {
                spacing: 2

                Text {
                    text: "새 버전 자동 업데이트"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.Black
                }
                Text {
                    objectName: "update-download-version"
                    text: dialog.progress ? dialog.progress.versionText : ""
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
        }

        Text {
            objectName: "update-download-status"
            text: dialog.progress ? dialog.progress.statusText : ""
            color: dialog.progress && dialog.progress.failed ? Theme.error : Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }

        ThemedProgressBar {
            objectName: "update-download-progress-bar"
            width: dialog.availableWidth
            value: dialog.progress ? dialog.progress.fraction : 0
            indeterminate: dialog.progress ? dialog.progress.indeterminate : true
            failed: dialog.progress ? dialog.progress.failed : false
        }

        Text {
            objectName: "update-download-progress-text"
            text: dialog.progress ? dialog.progress.progressText : ""
            width: dialog.availableWidth
            wrapMode: Text.WordWrap
            color: dialog.progress && dialog.progress.failed ? Theme.error : Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }

        Text {
            text: "다운로드가 완료되면 설치가 자동으로 시작됩니다."
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }

        ActionButton {
            id: manualButton
            objectName: "update-download-manual-button"
            anchors.right: parent.right
            visible: dialog.progress ? dialog.progress.manualDownloadOffered : false
            width: 180
            height: 48
            family: "filled"
            text: "수동 다운로드"
            onActivated: dialog.progress.chooseManualDownload()
        }
    }
}
