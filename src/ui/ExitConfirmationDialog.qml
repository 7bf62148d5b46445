import QtQuick
import QtQuick.Controls
import Kavnir

// The one layout of every exit question, red or orange as its view says. A click
// outside does not close it; Escape does, and counts as no like every way out but yes.
Popup {
    id: dialog

    property bool shown: false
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

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard while open, so that Escape reaches it.
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // Escape, or anything else that closes it while the question stands, is a no.
    onClosed: if (shown) answered(false)

    background: Rectangle {
        color: "#0A0B0C"
        radius: 0
        border.width: 2
        border.color: dialog.accent
    }

    contentItem: Column {
        id: body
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
                    Text {
                        anchors.centerIn: parent
                        text: dialog.view.icon
                        color: dialog.lightAccent
                        font.family: Theme.fontFamily
                        font.pixelSize: 29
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

        Item {
            width: dialog.bodyWidth + 48
            height: 52 + 24

            Rectangle {
                objectName: dialog.view.noKey
                x: 24
                width: 180
                height: 52
                color: noArea.containsMouse ? Theme.surface : "transparent"
                border.width: Theme.outlinedButtonBorderWidth
                border.color: noArea.containsMouse ? Theme.outlinedButtonBorderHovered
                                                   : Theme.outlinedButtonBorder

                Text {
                    anchors.centerIn: parent
                    text: "아니오"
                    color: Theme.outlinedButtonText
                    font.family: Theme.fontFamily
                    font.pointSize: 15.5 * 72 / 96
                    font.weight: Font.Bold
                }
                MouseArea {
                    id: noArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.answered(false)
                }
            }

            Rectangle {
                objectName: dialog.view.yesKey
                x: parent.width - 24 - width
                width: dialog.view.yesWidth
                height: 52
                color: yesArea.pressed ? Qt.darker(dialog.view.yesFill, 1.2)
                                       : yesArea.containsMouse ? Qt.lighter(dialog.view.yesFill, 1.25)
                                                               : dialog.view.yesFill
                border.width: 2
                border.color: dialog.view.yesBorder

                Text {
                    anchors.centerIn: parent
                    text: dialog.view.yesLabel
                    color: dialog.view.yesText
                    font.family: Theme.fontFamily
                    font.pointSize: 15.5 * 72 / 96
                    font.weight: Font.Bold
                }
                MouseArea {
                    id: yesArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.answered(true)
                }
            }
        }
    }
}
