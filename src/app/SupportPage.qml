import QtQuick
import Kavnir

// The support tab: how to reach a counsellor, the homepage, and the remote-support
// program a counsellor connects through.
Rectangle {
    id: root

    required property SupportBinding support

    color: Theme.background

    component PanelCaption: Text {
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1.2
    }
    component Line: Text {
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 14
        width: parent.width
        wrapMode: Text.Wrap
    }

    Column {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 22

        SectionHeader {
            width: parent.width
            caption: "Human support"
            title: "고객지원"
            description: "문제가 계속되면 세션 LOG와 오류코드를 준비해 상담원에게 알려 주세요."
        }

        Row {
            width: parent.width
            spacing: 16

            BorderedPanel {
                width: (parent.width - parent.spacing) / 2

                Column {
                    width: parent.width
                    spacing: 10

                    PanelCaption { text: "DIRECT CONTACT" }
                    IconGlyph {
                        glyph: "☎"
                        color: Theme.accent
                        size: 26
                    }
                    Text {
                        objectName: "support-phone"
                        text: root.support.supportPhone
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 24
                        font.weight: Font.Black
                    }
                    Line { text: "365일 고객 상담" }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                    PanelCaption { text: "WEB" }
                    Line {
                        objectName: "support-homepage-address"
                        text: root.support.homepageAddress
                    }
                    NoticeActionButton {
                        objectName: "support-homepage-button"
                        width: parent.width
                        height: 48
                        label: "홈페이지 열기"
                        icon: "↗"
                        baseFill: Theme.secondaryAccent
                        hoverFill: "#8CC9FF"
                        borderColor: "#B4DCFF"
                        textColor: Theme.background
                        fontSize: 17
                        fontWeight: Font.Black
                        onActivated: browserChoice.open()
                    }
                }
            }

            BorderedPanel {
                width: (parent.width - parent.spacing) / 2

                Column {
                    width: parent.width
                    spacing: 10

                    PanelCaption { text: "REMOTE SUPPORT" }
                    Line { text: "원격 도움이 필요하신 경우\n애니Desk 를 실행하여 지원받으세요." }
                    Line { text: "아래 버튼을 눌러서 AnyDesk 실행 후 표시되는\n9~10자리 코드를 상담원에게 알려주세요." }
                    NoticeActionButton {
                        objectName: "support-anydesk-button"
                        width: parent.width
                        height: 48
                        label: "AnyDesk 실행하기"
                        icon: "▶"
                        baseFill: Theme.accent
                        hoverFill: Theme.accentHovered
                        borderColor: Theme.accentPressed
                        textColor: Theme.textOnAccent
                        fontSize: 17
                        fontWeight: Font.Black
                        onActivated: root.support.launchRemoteSupport()
                    }
                    ActionButton {
                        objectName: "support-anydesk-vendor-button"
                        height: 36
                        family: "text"
                        icon: "↗"
                        text: "AnyDesk 공식 홈페이지"
                        onActivated: root.support.openRemoteSupportVendorPage()
                    }
                }
            }
        }
    }

    BrowserChoiceDialog {
        id: browserChoice
        onChosen: function (browser) {
            root.support.openHomepageInBrowser(browser)
        }
        onCopyRequested: root.support.copyHomepageAddress()
    }

    BarMessageView {
        objectName: "support-bar-message"
        message: root.support.barMessage
    }
}
