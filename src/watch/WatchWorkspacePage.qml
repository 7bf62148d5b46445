import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// The spectating page: still frames fetched straight from the seat, the capture options
// and the two ways out. Every text and flag comes from the viewport controller.
Item {
    id: root
    objectName: "watch-workspace-page"

    property WatchViewportController viewport: null
    property bool reopenAllowed: false
    property bool closeAllowed: false

    signal closeRequested
    signal leaveForStreamRequested

    readonly property color warningColor: "#FFB547"
    readonly property color burstColor: Theme.secondaryAccent
    readonly property bool hasViewport: viewport !== null
    readonly property bool inFlight: hasViewport && viewport.requestInFlight

    function toneColor(tone) {
        if (tone === "warning")
            return warningColor
        if (tone === "burst")
            return burstColor
        return Theme.accent
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Header row.
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        height: 56

        Text {
            id: headerIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "◉"
            color: Theme.accent
            font.family: Theme.iconFontFamily
            font.pixelSize: 24
        }

        Column {
            anchors.left: headerIcon.right
            anchors.leftMargin: 12
            anchors.right: headerButtons.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Text {
                objectName: "watch-title"
                text: "저트래픽 관전 모드"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headlineLargeSize
                font.weight: Theme.headlineWeight
            }
            Text {
                width: parent.width
                text: "좌석 PC와 직접 연결하여 정지화면만 주기적으로 확인합니다. 키보드·마우스·음성은 전송하지 않습니다."
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Row {
            id: headerButtons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            WatchPageButton {
                objectName: "watch-reopen-stream-button"
                text: "스트리밍 화면 열기"
                hasAction: root.reopenAllowed && root.hasViewport && !root.inFlight
                onActivated: root.leaveForStreamRequested()
            }
            WatchPageButton {
                objectName: "watch-close-button"
                text: "관전 닫기"
                hasAction: root.closeAllowed
                onActivated: root.closeRequested()
            }
        }
    }

    // Option bar.
    Row {
        id: optionBar
        objectName: "watch-option-bar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 10
        spacing: 10
        enabled: root.hasViewport && root.viewport.active
        readonly property real choiceWidth: (width - 4 * spacing) / 5

        WatchOptionChoice {
            objectName: "watch-capture-choice"
            width: optionBar.choiceWidth
            label: "캡처"
            items: root.hasViewport ? root.viewport.captureItems : []
            shownIndex: root.hasViewport ? root.viewport.captureIndex : 0
            onChosen: index => root.viewport.chooseCaptureBackend(index)
        }
        WatchOptionChoice {
            objectName: "watch-size-choice"
            width: optionBar.choiceWidth
            label: "화면 크기"
            items: root.hasViewport ? root.viewport.sizeItems : []
            shownIndex: root.hasViewport ? root.viewport.sizeIndex : 0
            onChosen: index => root.viewport.chooseSizeStep(index)
        }
        WatchOptionChoice {
            objectName: "watch-quality-choice"
            width: optionBar.choiceWidth
            label: "JPEG 품질"
            items: root.hasViewport ? root.viewport.qualityItems : []
            shownIndex: root.hasViewport ? root.viewport.qualityIndex : 0
            onChosen: index => root.viewport.chooseJpegQuality(index)
        }
        WatchOptionChoice {
            objectName: "watch-interval-choice"
            width: optionBar.choiceWidth
            label: "갱신 간격"
            items: root.hasViewport ? root.viewport.intervalItems : []
            shownIndex: root.hasViewport ? root.viewport.intervalIndex : 0
            onChosen: index => root.viewport.chooseInterval(index)
        }
        WatchOptionChoice {
            objectName: "watch-aspect-choice"
            width: optionBar.choiceWidth
            label: "화면 비율"
            items: root.hasViewport ? root.viewport.aspectItems : []
            shownIndex: root.hasViewport ? root.viewport.aspectIndex : 0
            onChosen: index => root.viewport.chooseAspectMode(index)
        }
    }

    Text {
        id: captureNote
        objectName: "watch-capture-policy-note"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: optionBar.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 8
        text: root.hasViewport ? root.viewport.captureNote : ""
        color: root.hasViewport && root.viewport.captureNoteWarning ? root.warningColor
                                                                   : Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: 12
        elide: Text.ElideRight
    }

    // Picture area: fills what is left, at the aspect ratio of the chosen mode.
    Item {
        id: pictureArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: captureNote.bottom
        anchors.bottom: statusRow.top
        anchors.margins: 20
        anchors.topMargin: 8

        Rectangle {
            id: photo
            objectName: "watch-photo-viewport"
            readonly property real ratio: root.hasViewport ? root.viewport.aspectRatio : 16 / 9
            width: Math.min(parent.width, parent.height * ratio)
            height: width / ratio
            anchors.centerIn: parent
            color: Theme.inputFill
            border.color: Theme.panelBorder
            border.width: 1
            clip: true

            readonly property bool hasFrame: root.hasViewport && root.viewport.hasFrame
            readonly property bool pictureShown: hasFrame && frameImage.decoded

            WatchFrameImage {
                id: frameImage
                objectName: "watch-frame-image"
                anchors.fill: parent
                anchors.margins: 1
                jpeg: photo.hasFrame ? root.viewport.frameJpeg : ""
                visible: photo.pictureShown
            }

            Column {
                objectName: "watch-placeholder"
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 8
                visible: !photo.pictureShown
                readonly property bool undecodable: photo.hasFrame && !frameImage.decoded

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: parent.undecodable || (root.hasViewport && root.viewport.placeholderWarning)
                          ? "⚠" : "▣"
                    color: parent.undecodable || (root.hasViewport && root.viewport.placeholderWarning)
                           ? root.warningColor : Theme.textMuted
                    font.family: Theme.iconFontFamily
                    font.pixelSize: 34
                }
                Text {
                    objectName: "watch-placeholder-title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: parent.undecodable ? "화면 이미지를 표시하지 못했습니다."
                                             : "원격 PC 정지화면 관전"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.headlineMediumSize
                    font.weight: Theme.headlineWeight
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "영상 스트리밍 없이 JPEG 한 장만 좌석에서 직접 가져옵니다."
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }

            // Status badge.
            Rectangle {
                objectName: "watch-status-badge"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 10
                width: Math.min(badgeRow.implicitWidth + 20, parent.width * 0.6)
                height: badgeRow.implicitHeight + 12
                color: "#CC050607"
                readonly property color tone: root.toneColor(
                    root.hasViewport ? root.viewport.statusTone : "normal")

                Row {
                    id: badgeRow
                    x: 10
                    y: 6
                    spacing: 8
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        anchors.verticalCenter: parent.verticalCenter
                        color: parent.parent.tone
                    }
                    Text {
                        objectName: "watch-status-message"
                        width: Math.min(implicitWidth, photo.width * 0.6 - 36)
                        text: root.hasViewport ? root.viewport.message : ""
                        color: parent.parent.tone
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        wrapMode: Text.WordWrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                }
            }

            // Frame chip.
            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                visible: photo.hasFrame
                width: chipText.implicitWidth + 16
                height: chipText.implicitHeight + 10
                color: "#CC050607"
                Text {
                    id: chipText
                    objectName: "watch-frame-chip"
                    anchors.centerIn: parent
                    text: root.hasViewport ? root.viewport.frameChipText : ""
                    color: root.hasViewport && root.viewport.frameStale ? root.warningColor
                                                                        : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }

            ProgressRing {
                objectName: "watch-request-indicator"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                size: 24
                color: Theme.accent
                visible: root.inFlight
            }
        }
    }

    // Status row.
    Item {
        id: statusRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        height: 44

        Text {
            id: statusIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "⇅"
            color: Theme.textMuted
            font.family: Theme.iconFontFamily
            font.pixelSize: 18
        }
        Text {
            objectName: "watch-traffic-line"
            anchors.left: statusIcon.right
            anchors.leftMargin: 10
            anchors.right: statusButtons.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.hasViewport ? root.viewport.trafficLine : ""
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            id: statusButtons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            WatchPageButton {
                objectName: "watch-refresh-now-button"
                text: "지금 갱신"
                hasAction: root.hasViewport && root.viewport.active && !root.inFlight
                onActivated: root.viewport.pollWatchNow()
            }
            WatchPageButton {
                objectName: "watch-detail-button"
                text: root.hasViewport ? root.viewport.detailButtonText : ""
                hasAction: root.hasViewport && root.viewport.canStartDetailBurst
                onActivated: root.viewport.startDetailBurst()
            }
        }
    }
}
