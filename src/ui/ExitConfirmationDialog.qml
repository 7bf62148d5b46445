import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// The one layout of every exit question, red or orange as its view says. A click
// outside does not close it; Escape answers no, Enter yes, like its two buttons.
ModalDialog {
    id: dialog

    property var view: ({
        variant: "end", title: "", summary: "", showSummary: false, question: "",
        bulleted: false, bullets: [], yesLabel: "", yesWidth: 230, accent: "#FF5454",
        lightAccent: "#FF8F8F", yesFill: "#6B1C1F", yesBorder: "#F594A3", yesText: "#FAF7F7",
        icon: "", summaryKey: "", questionKey: "", noKey: "", yesKey: ""
    })

    signal answered(bool yes)

    readonly property color accent: view.accent
    readonly property color lightAccent: view.lightAccent
    readonly property real bodyWidth: Math.max(520, Math.min(610, view.yesWidth + 180 + 40))
    readonly property color bulletGreen: "#2FBF71"

    function tint(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, alpha)
    }

    padding: 0
    surfaceColor: "#0A0B0C"
    frameColor: dialog.accent
    frameWidth: 2
    cancelButton: noButton
    defaultButton: yesButton

    Column {
        id: layout
        padding: 2
        spacing: 0

        Rectangle {
            objectName: "session-exit-dialog-header"
            width: dialog.bodyWidth + 48
            height: 84
            color: dialog.tint(dialog.accent, 0.12)

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: dialog.accent
            }

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 15

                Rectangle {
                    width: 50
                    height: 50
                    color: dialog.tint(dialog.accent, 0.13)
                    border.width: 1.5
                    border.color: dialog.accent
                    IconGlyph {
                        anchors.centerIn: parent
                        glyph: dialog.view.icon
                        color: dialog.lightAccent
                        size: 29
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        text: "EXIT CONFIRMATION"
                        color: dialog.lightAccent
                        font.family: Theme.fontFamily
                        font.pointSize: 10.5 * 72 / 96 // Fractional sizes go through points at 96 dpi.
                        font.weight: Font.Bold
                        font.letterSpacing: 1.7
                    }
                    Text {
                        objectName: "session-exit-dialog-title"
                        text: dialog.view.title
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 24
                        font.weight: Font.Black
                        font.letterSpacing: -0.5
                    }
                }
            }
        }

        Flickable {
            id: scroller
            width: dialog.bodyWidth + 48
            height: Math.min(content.implicitHeight, 460)
            contentHeight: content.implicitHeight
            clip: true
            interactive: contentHeight > height
            ScrollBar.vertical: ThemedScrollBar {}

            Column {
                id: content
                x: 24
                width: dialog.bodyWidth
                topPadding: 22
                bottomPadding: 22
                spacing: 0

                Rectangle {
                    objectName: dialog.view.summaryKey
                    visible: dialog.view.showSummary
                    width: parent.width
                    height: visible ? summaryText.implicitHeight + 24 : 0
                    color: dialog.tint(dialog.accent, 0.08)
                    border.width: 1
                    border.color: Theme.panelBorder

                    Rectangle {
                        width: 4
                        height: parent.height
                        color: dialog.accent
                    }
                    Text {
                        id: summaryText
                        x: 18
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 30
                        text: dialog.view.summary
                        color: dialog.lightAccent
                        wrapMode: Text.WordWrap
                        lineHeight: 1.65
                        font.family: Theme.fontFamily
                        font.pointSize: 16.5 * 72 / 96
                        font.weight: Font.Bold
                    }
                }

                Item {
                    width: 1
                    height: dialog.view.showSummary ? 14 : 0
                }

                Rectangle {
                    objectName: dialog.view.questionKey
                    width: parent.width
                    height: questionContent.implicitHeight + 28
                    color: "#0F1113"
                    border.width: 1.2
                    border.color: Theme.panelBorder

                    Item {
                        id: questionContent
                        x: 16
                        y: 14
                        width: parent.width - 32
                        implicitHeight: dialog.view.bulleted ? bulletColumn.implicitHeight
                                                             : plainQuestion.implicitHeight

                        Text {
                            id: plainQuestion
                            objectName: "session-exit-question-text"
                            visible: !dialog.view.bulleted
                            width: parent.width
                            text: dialog.view.question
                            color: Theme.text
                            wrapMode: Text.WordWrap
                            lineHeight: 1.55
                            font.family: Theme.fontFamily
                            font.pointSize: 14.5 * 72 / 96
                        }

                        Column {
                            id: bulletColumn
                            visible: dialog.view.bulleted
                            width: parent.width
                            spacing: 7

                            Repeater {
                                model: dialog.view.bullets
                                Item {
                                    required property string modelData
                                    required property int index
                                    width: bulletColumn.width
                                    height: bulletText.implicitHeight

                                    Rectangle {
                                        objectName: "session-exit-question-dot-" + index
                                        y: 7
                                        width: 10
                                        height: 10
                                        radius: 5
                                        color: dialog.tint(dialog.bulletGreen, 0.12)
                                        border.width: 1.4
                                        border.color: dialog.bulletGreen

                                        // A soft glow around the ring.
                                        Rectangle {
                                            anchors.centerIn: parent
                                            width: 16
                                            height: 16
                                            radius: 8
                                            z: -1
                                            color: dialog.tint(dialog.bulletGreen, 0.1)
                                        }
                                        Rectangle {
                                            anchors.centerIn: parent
                                            width: 3.5
                                            height: 3.5
                                            radius: 1.75
                                            color: dialog.bulletGreen
                                        }
                                    }
                                    Text {
                                        id: bulletText
                                        objectName: "session-exit-question-item-" + index
                                        x: 20
                                        width: parent.width - 20
                                        text: modelData
                                        color: Theme.text
                                        wrapMode: Text.WordWrap
                                        lineHeight: 1.55
                                        font.family: Theme.fontFamily
                                        font.pointSize: 14.5 * 72 / 96
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        DialogButtonRow {
            x: 24
            width: dialog.bodyWidth
            height: 52 + 24

            ActionButton {
                id: noButton
                objectName: dialog.view.noKey
                width: 180
                height: 52
                text: "아니오"
                family: "outlined"
                textSize: 15.5
                textWeight: Font.Bold
                onActivated: dialog.answered(false)
            }

            trailing: ActionButton {
                id: yesButton
                objectName: dialog.view.yesKey
                width: dialog.view.yesWidth
                height: 52
                text: dialog.view.yesLabel
                idleFill: dialog.view.yesFill
                hoverFill: Qt.lighter(dialog.view.yesFill, 1.25)
                pressedFill: Qt.darker(dialog.view.yesFill, 1.2)
                borderColor: dialog.view.yesBorder
                borderWidth: 2
                textColor: dialog.view.yesText
                textSize: 15.5
                textWeight: Font.Bold
                onActivated: dialog.answered(true)
            }
        }
    }
}
