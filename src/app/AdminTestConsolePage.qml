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
    readonly property color blue: "#2F6FEB"

    color: "#F2F4F6"

    component Caption: Text {
        color: root.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Bold
    }
    component Field: ThemedTextField {
        implicitHeight: 38
        color: root.ink
        placeholderTextColor: "#9AA3AB"
        selectionColor: root.blue
        selectedTextColor: "white"
        fillColor: root.card
        restBorder: root.line
        focusBorder: root.blue
        font.pixelSize: 14
    }
    component Choice: ThemedComboBox {
        valueRole: "value"
        fillColor: root.card
        textColor: root.ink
        borderColor: root.line
        popupColor: root.card
        highlightColor: "#E8F0FE"
        highlightTextColor: root.blue
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredWidth: 10
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            IconGlyph {
                glyph: "⚙"
                color: root.ink
                size: 28
            }
            // Takes what the chip leaves; its lines end in an ellipsis rather than push
            // the chip past the margin.
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 10
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: "관리자 직접 접속"
                    color: root.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.weight: Font.Black
                }
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: "서버 접속내역과 블랙화면 판정을 거치지 않고 원격 엔진을 실행합니다."
                    color: root.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
            Rectangle {
                objectName: "admin-console-status"
                property string label: root.testConsole.running ? "연결 실행 중" : "연결 대기"
                Layout.preferredWidth: chip.implicitWidth + 36
                Layout.preferredHeight: 30
                Layout.alignment: Qt.AlignVCenter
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
                        ActionButton {
                            objectName: "admin-console-pin-lookup"
                            Layout.preferredHeight: 38
                            family: "lightOutlined"
                            text: "PIN 가져오기"
                            textSize: 13.5
                            busy: root.testConsole.lookingUp
                            enabled: !root.testConsole.lookingUp
                            onActivated: root.testConsole.fetchSeatPinForAdmin()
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
                    // The mode's labels are the longest: it takes the widest share, and each
                    // value that is still too long ends in an ellipsis.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            Layout.preferredWidth: 9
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
                            Layout.minimumWidth: 0
                            Layout.preferredWidth: 13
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
                            Layout.minimumWidth: 0
                            Layout.preferredWidth: 10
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
                        // While running it rests with a turning ring beside "접속 중".
                        ActionButton {
                            objectName: "admin-console-start"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            Layout.preferredHeight: 44
                            family: "lightFilled"
                            text: root.testConsole.running ? "접속 중" : "직접 접속 시작"
                            busy: root.testConsole.running
                            spinnerKey: "admin-console-start-spinner"
                            enabled: !root.testConsole.running
                            onActivated: root.testConsole.startDirectTestLaunch()
                        }
                        ActionButton {
                            objectName: "admin-console-stop"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 44
                            family: "lightOutlined"
                            text: "종료"
                            enabled: root.testConsole.running
                            onActivated: root.testConsole.stopDirectTestLaunch()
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
                        ActionButton {
                            objectName: "admin-console-clear-log"
                            height: 34
                            family: "lightOutlined"
                            text: "로그 지우기"
                            textSize: 13
                            onActivated: root.testConsole.clearRunLog()
                        }
                    }
                    ThemedScrollView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        background: Rectangle {
                            color: "#F7F8FA"
                            border.color: root.line
                        }
                        TextArea {
                            id: runLog
                            objectName: "admin-console-run-log"
                            text: root.testConsole.runLog
                            placeholderText: "접속을 시작하면 실행 로그가 여기에 표시됩니다."
                            color: root.ink
                            font.family: "Consolas"
                            font.pixelSize: 12
                            padding: 8
                            selectionColor: root.blue
                            selectedTextColor: "white"
                            // Whole words stay whole; only a word longer than the line breaks.
                            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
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

    ModalDialog {
        id: passwordDialog
        objectName: "admin-password-dialog"
        width: 400
        padding: 22
        surfaceColor: root.card
        frameColor: root.line
        initialFocus: passwordField
        cancelButton: passwordCancel
        defaultButton: passwordOk
        onClosed: passwordField.text = ""
        function answer() {
            const text = passwordField.text.trim()
            close()
            root.testConsole.answerPassword(text)
        }

        Text {
            text: "관리자 암호키"
            color: root.ink
            bottomPadding: 14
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
        }
        Item { width: 1; height: 18 }
        DialogButtonRow {
            width: parent.width

            ActionButton {
                id: passwordCancel
                objectName: "admin-password-cancel"
                width: 100
                height: 40
                family: "lightOutlined"
                text: "취소"
                onActivated: passwordDialog.close()
            }

            trailing: ActionButton {
                id: passwordOk
                objectName: "admin-password-ok"
                width: 100
                height: 40
                family: "lightFilled"
                text: "확인"
                onActivated: passwordDialog.answer()
            }
        }
    }

    ModalDialog {
        id: engineMissingDialog
        objectName: "admin-engine-missing-dialog"
        width: 400
        padding: 22
        surfaceColor: root.card
        frameColor: root.line
        cancelButton: engineMissingOk
        defaultButton: engineMissingOk

        Text {
            text: "원격 엔진 없음"
            color: root.ink
            bottomPadding: 12
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Text {
            text: "원격agent 파일이 존재하지 않습니다.\n필요하다면 다시 설치후 사용해 주세요."
            color: root.ink
            bottomPadding: 18
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        DialogButtonRow {
            width: parent.width

            trailing: ActionButton {
                id: engineMissingOk
                objectName: "admin-engine-missing-ok"
                width: 100
                height: 40
                family: "lightFilled"
                text: "확인"
                onActivated: engineMissingDialog.close()
            }
        }
    }

    BarMessageView {
        objectName: "admin-console-bar-message"
        message: root.testConsole.barMessage
    }
}
