import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// The session LOG page: counters over the kept ledger entries and their full text.
// It only shows what it is given; copying and the toast belong to whoever wires it.
Item {
    id: root

    property int totalEvents: 0
    property int remoteCloseEvents: 0
    property int warningEvents: 0
    property int errorEvents: 0
    // The ledger mirror: every kept entry's line, joined with CR LF.
    property string logText: ""
    // Only the hidden staff level may edit what the box shows.
    property bool staff: false

    readonly property var tiles: ViewFormat.ledgerCounterTiles(totalEvents, remoteCloseEvents,
                                                               warningEvents, errorEvents)

    signal copyAllRequested

    // A new ledger line replaces whatever was typed into the box, with the cursor after
    // the newest line.
    function showLog() {
        logBox.text = logText
        logBox.cursorPosition = logBox.length
    }
    onLogTextChanged: showLog()
    Component.onCompleted: showLog()

    Column {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 28
        spacing: 18

        SectionHeader {
            width: parent.width
            caption: "Connection ledger"
            title: "세션 LOG"
            description: "로그인 이후 접속·화면 닫힘·재접속·서버 종료 사건을 시간순으로 기록합니다."

            ActionButton {
                id: copyButton
                objectName: "session-log-copy-button"
                height: 36
                family: "text"
                icon: "❐"
                text: "전체 복사"
                textColor: enabled ? Theme.accent : Theme.textMuted
                enabled: root.tiles.copyEnabled
                onActivated: root.copyAllRequested()
            }
        }

        Row {
            width: parent.width
            spacing: 10
            readonly property real tileWidth: (width - 2 * spacing) / 3

            LedgerCounterTile {
                width: parent.tileWidth
                caption: "TOTAL EVENTS"
                value: root.tiles.totalText
                valueColor: root.tiles.totalColor
            }
            LedgerCounterTile {
                width: parent.tileWidth
                caption: "REMOTE CLOSE"
                value: root.tiles.remoteCloseText
                valueColor: root.tiles.remoteCloseColor
            }
            LedgerCounterTile {
                width: parent.tileWidth
                caption: "WARN / ERROR"
                value: root.tiles.warnErrorText
                valueColor: root.tiles.warnErrorColor
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: footer.top
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 14
        anchors.bottomMargin: 10
        color: Theme.inputFill
        border.color: Theme.divider
        border.width: 1

        // Long lines wrap, under the text after the time stamp: a sideways scroll would
        // hide every line's time stamp.
        ThemedScrollView {
            id: logScroll
            objectName: "session-log-scroll"
            anchors.fill: parent
            anchors.margins: 1

            TextArea {
                id: logBox
                readOnly: !root.staff
                selectByMouse: true
                objectName: "session-log-text"
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                placeholderText: "아직 기록된 사건이 없습니다."
                placeholderTextColor: Theme.textMuted
                color: Theme.textSecondary
                font.family: "Gulim"
                font.pixelSize: 12
                background: null
                padding: 12
                textFormat: TextEdit.PlainText

                TextLineHeight {
                    document: logBox.textDocument
                    factor: 1.25
                    hangingIndent: stampWidth.advanceWidth
                }
                TextMetrics {
                    id: stampWidth
                    font: logBox.font
                    text: "[00:00:00.000] "
                }
            }
        }
    }

    Row {
        id: footer
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 28
        anchors.bottomMargin: 18
        spacing: 8

        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            glyph: "ⓘ"
            size: 13
            color: Theme.textMuted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "같은 내용은 이 PC의 LOCALAPPDATA\\KAVNIR\\logs에도 날짜별로 저장됩니다."
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
}
