import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Kavnir

// Which browser opens the homepage; a click beside it closes it with no choice.
Popup {
    id: root
    objectName: "browser-choice-dialog"

    signal chosen(string browser)
    signal copyRequested

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.panel
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth
    }

    component Choice: Button {
        id: choice
        flat: true
        contentItem: Text {
            text: choice.text
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
        }
        background: Rectangle {
            color: choice.hovered ? Theme.surface : "transparent"
            border.color: Theme.panelBorder
        }
    }

    contentItem: Column {
        padding: 26
        spacing: 18

        Text {
            text: "브라우저 선택"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Black
        }
        Text {
            text: "어떤 브라우저로 열까요?"
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Row {
            spacing: 10

            Choice {
                objectName: "browser-choice-chrome"
                text: "Chrome"
                onClicked: {
                    root.close()
                    root.chosen("chrome")
                }
            }
            Choice {
                objectName: "browser-choice-edge"
                text: "Edge"
                onClicked: {
                    root.close()
                    root.chosen("edge")
                }
            }
            Choice {
                objectName: "browser-choice-copy"
                text: "주소복사"
                onClicked: {
                    root.copyRequested()
                    root.close()
                }
            }
            Choice {
                objectName: "browser-choice-cancel"
                text: "취소"
                onClicked: root.close()
            }
        }
    }
}
