import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kavnir

// The staff's direct start of the connector, in a light colour scheme of its own.
Rectangle {
    id: root

    required property AdminTestConsole testConsole

    readonly property color ink: "#1B2127"
    readonly property color muted: "#66707A"
    readonly property color line: "#D5DADF"
    readonly property color card: "#FFFFFF"

    color: "#F2F4F6"

    component Caption: Text {
        color: root.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Bold
    }
    component Field: TextField {
        color: root.ink
        placeholderTextColor: "#9AA3AB"
        font.family: Theme.fontFamily
        font.pixelSize: 14
        selectByMouse: true
        background: Rectangle {
            color: root.card
            border.color: parent.activeFocus ? "#2F6FEB" : root.line
        }
    }
    component Choice: ComboBox {
        textRole: "label"
        valueRole: "value"
        font.family: Theme.fontFamily
        font.pixelSize: 13
        Layout.fillWidth: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Text {
                text: "⚙"
                color: root.ink
                font.pixelSize: 28
            }
            Column {
                Layout.fillWidth: true
                Text {
                    text: "관리자 직접 접속"
                    color: root.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.weight: Font.Black
                }
                Text {
                    text: "서버 접속내역과 블랙화면 판정을 거치지 않고 원격 엔진을 실행합니다."
                    color: root.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
            Rectangle {
                objectName: "admin-console-status"
                property string label: root.testConsole.running ? "연결 실행 중" : "연결 대기"
                width: chip.implicitWidth + 36
                height: 30
                radius: 15
                color: root.card
                border.color: root.line
                Row {
                    id: chip
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: root.testConsole.running ? "#22B35E" : "#9AA3AB"
                    }
                    Text {
                        text: parent.parent.label
                        color: root.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16

            Rectangle {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.preferredWidth: 6
                color: root.card
                border.color: root.line

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 10

                    Text {
                        text: "접속 설정"
                        color: root.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                    Caption { text: "대상 좌석과 스트리밍 옵션을 입력하세요." }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            Caption { text: "접속 IP" }
                            Field {
                                objectName: "admin-console-address"
                                Layout.fillWidth: true
                                placeholderText: root.testConsole.addressHint
                                text: root.testConsole.targetAddress
                                onTextEdited: root.testConsole.targetAddress = text
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Caption { text: "Base 포트" }
                            Field {
                                objectName: "admin-console-base-port"
                                Layout.fillWidth: true
                                placeholderText: "38989"
                                text: root.testConsole.basePort
                                onTextEdited: root.testConsole.basePort = text
                            }
                        }
                    }
                    Caption { text: "PIN 코드" }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Field {
                            objectName: "admin-console-pin"
                            Layout.fillWidth: true
                            placeholderText: "4~64자리 숫자"
                            text: root.testConsole.pin
                            onTextEdited: root.testConsole.pin = text
                        }
                        Button {
                            objectName: "admin-console-pin-lookup"
                            text: "PIN 가져오기"
                            enabled: !root.testConsole.lookingUp
                            onClicked: root.testConsole.fetchSeatPinForAdmin()
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 18
                                height: 18
                                visible: root.testConsole.lookingUp
                                running: visible
                            }
                        }
                    }
                    Caption { text: "창크기·해상도·프레임·비트레이트" }
                    Choice {
                        objectName: "admin-console-preset"
                        textRole: "label"
                        valueRole: "id"
                        model: ViewFormat.allPresetItems()
                        Component.onCompleted: currentIndex = indexOfValue(root.testConsole.preset)
                        onActivated: root.testConsole.preset = currentValue
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            Caption { text: "재시도" }
                            Choice {
                                objectName: "admin-console-attempt"
                                model: [{ value: 1, label: "1 - 바로 접속" },
                                        { value: 2, label: "2 - 재시작 5초" },
                                        { value: 3, label: "3 - 재시작 6초" },
                                        { value: 4, label: "4 - 하드리셋 9초" }]
                                Component.onCompleted: currentIndex = indexOfValue(root.testConsole.attempt)
                                onActivated: root.testConsole.attempt = currentValue
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Caption { text: "접속모드" }
                            Choice {
                                objectName: "admin-console-mode"
                                model: [{ value: 10, label: "10 · SF 일반 Self (데스크톱)" },
                                        { value: 11, label: "11 · SF 게임 Self (기본)" },
                                        { value: 12, label: "12 · SF 게임 HID 마우스" },
                                        { value: 13, label: "13 · SF 게임 HID 마우스+키보드" },
                                        { value: 21, label: "21 · NG 게임 (GFE)" },
                                        { value: 22, label: "22 · NG 일반 (GFE)" }]
                                Component.onCompleted: currentIndex = indexOfValue(root.testConsole.connectionMode)
                                onActivated: root.testConsole.connectionMode = currentValue
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Caption { text: "전체화면 키" }
                            Choice {
                                objectName: "admin-console-fullscreen-key"
                                model: [{ value: 0, label: "F12" },
                                        { value: 1, label: "Ctrl + F12" },
                                        { value: 2, label: "Ctrl + Shift + F12" },
                                        { value: 3, label: "Ctrl + Alt + Shift + F12" }]
                                Component.onCompleted: currentIndex = indexOfValue(root.testConsole.fullScreenKey)
                                onActivated: root.testConsole.fullScreenKey = currentValue
                            }
                        }
                    }
                    Caption { text: "PIN 조회는 Ctrl + Alt + Shift를 누른 상태에서 실행됩니다." }
                    Item { Layout.fillHeight: true }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            objectName: "admin-console-start"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            text: root.testConsole.running ? "접속 중" : "직접 접속 시작"
                            enabled: !root.testConsole.running
                            onClicked: root.testConsole.startDirectTestLaunch()
                        }
                        Button {
                            objectName: "admin-console-stop"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: "종료"
                            enabled: root.testConsole.running
                            onClicked: root.testConsole.stopDirectTestLaunch()
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.preferredWidth: 5
                color: root.card
                border.color: root.line

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 10

                    RowLayout {
                        Layout.fillWidth: true
                        Column {
                            Layout.fillWidth: true
                            Text {
                                text: "실행 로그"
                                color: root.ink
                                font.family: Theme.fontFamily
                                font.pixelSize: 16
                                font.weight: Font.Bold
                            }
                            Caption { text: "Vaskel 실시간 출력" }
                        }
                        Button {
                            objectName: "admin-console-clear-log"
                            text: "로그 지우기"
                            onClicked: root.testConsole.clearRunLog()
                        }
                    }
                    ScrollView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        TextArea {
                            id: runLog
                            objectName: "admin-console-run-log"
                            text: root.testConsole.runLog
                            placeholderText: "접속을 시작하면 실행 로그가 여기에 표시됩니다."
                            color: root.ink
                            font.family: "Consolas"
                            font.pixelSize: 12
                            wrapMode: TextEdit.WrapAnywhere
                            onTextChanged: cursorPosition = length
                            onEditingFinished: root.testConsole.runLog = text
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: root.testConsole
        function onPasswordNeeded() { passwordDialog.open() }
        function onEngineMissing() { engineMissingDialog.open() }
    }

    Popup {
        id: passwordDialog
        objectName: "admin-password-dialog"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape
        padding: 22
        onOpened: passwordField.forceActiveFocus()
        onClosed: passwordField.text = ""
        background: Rectangle {
            color: root.card
            border.color: root.line
        }
        function answer() {
            const text = passwordField.text.trim()
            close()
            root.testConsole.answerPassword(text)
        }
        contentItem: Column {
            spacing: 14
            Text {
                text: "관리자 암호키"
                color: root.ink
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Field {
                id: passwordField
                objectName: "admin-password-field"
                width: 340
                echoMode: TextInput.Password
                placeholderText: "암호를 입력하세요"
                onAccepted: passwordDialog.answer()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "admin-password-cancel"
                    text: "취소"
                    onClicked: passwordDialog.close()
                }
                Button {
                    objectName: "admin-password-ok"
                    text: "확인"
                    onClicked: passwordDialog.answer()
                }
            }
        }
    }

    Popup {
        id: engineMissingDialog
        objectName: "admin-engine-missing-dialog"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        padding: 22
        background: Rectangle {
            color: root.card
            border.color: root.line
        }
        contentItem: Column {
            spacing: 12
            Text {
                text: "원격 엔진 없음"
                color: root.ink
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Text {
                text: "원격agent 파일이 존재하지 않습니다.\n필요하다면 다시 설치후 사용해 주세요."
                color: root.ink
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            Button {
                anchors.right: parent.right
                text: "확인"
                onClicked: engineMissingDialog.close()
            }
        }
    }

    BarMessageView {
        objectName: "admin-console-bar-message"
        message: root.testConsole.barMessage
    }
}
