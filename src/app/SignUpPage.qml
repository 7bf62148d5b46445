import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// The sign-up page over the whole window: terms, the member's fields, the game choice,
// the referrer and the footer with the consent and the submit button.
Rectangle {
    id: root
    objectName: "registration-page"

    required property SignUpBinding binding

    color: Theme.background

    RegistrationTerms {
        id: terms
    }

    function takePendingFocus() {
        const fields = {}
        fields[SignUpField.Name] = nameField
        fields[SignUpField.Phone] = phoneField
        fields[SignUpField.MemberId] = idField
        fields[SignUpField.Password] = passwordField
        fields[SignUpField.Confirmation] = confirmField
        const field = fields[root.binding.pendingFocus]
        if (field) {
            field.forceActiveFocus()
            root.binding.focusTaken()
        }
    }

    Connections {
        target: root.binding
        function onChanged() {
            if (idField.text !== root.binding.memberId)
                idField.text = root.binding.memberId
            root.takePendingFocus()
        }
    }
    Component.onCompleted: Qt.callLater(root.takePendingFocus)

    component FieldLabel: Text {
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pointSize: 12.5 * 72 / 96
        font.weight: Font.Bold
    }

    PageCaptionBar {
        id: caption
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        caption: "/  CREATE ACCOUNT"
        IconButton {
            objectName: "registration-close-button"
            icon: "✕"
            toolTip: "가입 취소"
            onActivated: root.binding.cancel()
        }
    }

    SectionHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: caption.bottom
        anchors.margins: 20
        caption: "Account setup"
        title: "회원가입"
    }

    Flickable {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.margins: 20
        contentHeight: columns.height + referrerBox.height + 16
        clip: true
        ScrollBar.vertical: ThemedScrollBar {}

        Row {
            id: columns
            width: parent.width
            spacing: 14
            readonly property real columnWidth: (width - 2 * spacing) / 3

            Column {
                width: columns.columnWidth
                spacing: 8
                FieldLabel { text: "이용약관" }
                ThemedScrollView {
                    width: parent.width
                    height: 300
                    background: Rectangle {
                        color: Theme.inputFill
                        border.color: Theme.divider
                    }
                    TextArea {
                        objectName: "registration-terms-textbox"
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: terms.text
                        color: Theme.textSecondary
                        selectionColor: Theme.secondaryAccent
                        selectedTextColor: Theme.background
                        padding: 10
                        rightPadding: 14
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        background: null
                    }
                }
            }

            Column {
                width: columns.columnWidth
                spacing: 4
                FieldLabel { text: "이름" }
                ThemedTextField {
                    id: nameField
                    objectName: "registration-field-name"
                    width: parent.width
                    placeholderText: "실명 2자 이상"
                    maximumLength: 8
                    onTextEdited: root.binding.fieldEdited(SignUpField.Name, text)
                    Keys.onReturnPressed: phoneField.forceActiveFocus()
                }
                FieldLabel { text: "휴대폰" }
                ThemedTextField {
                    id: phoneField
                    objectName: "registration-field-phone"
                    width: parent.width
                    placeholderText: "010-0000-0000"
                    text: "010-"
                    maximumLength: 14
                    validator: RegularExpressionValidator { regularExpression: /[0-9-]*/ }
                    onTextEdited: root.binding.fieldEdited(SignUpField.Phone, text)
                    Keys.onReturnPressed: idField.forceActiveFocus()
                }
                Rectangle { width: parent.width; height: 1; color: Theme.divider }
                FieldLabel { text: "아이디" }
                ThemedTextField {
                    id: idField
                    objectName: "registration-field-id"
                    width: parent.width
                    placeholderText: "영문 시작 · 4~15자"
                    maximumLength: 15
                    validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9]*/ }
                    onTextEdited: root.binding.fieldEdited(SignUpField.MemberId, text)
                    Keys.onReturnPressed: passwordField.forceActiveFocus()
                }
                FieldLabel { text: "비밀번호" }
                ThemedTextField {
                    id: passwordField
                    objectName: "registration-field-password"
                    width: parent.width
                    placeholderText: "영문 시작 · 4자 이상"
                    echoMode: root.binding.passwordsShown ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "•"
                    validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9]*/ }
                    onTextEdited: root.binding.fieldEdited(SignUpField.Password, text)
                    Keys.onReturnPressed: confirmField.forceActiveFocus()
                }
                FieldLabel { text: "비밀번호 확인" }
                ThemedTextField {
                    id: confirmField
                    objectName: "registration-field-password-confirm"
                    width: parent.width
                    placeholderText: "같은 비밀번호 재입력"
                    echoMode: root.binding.passwordsShown ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "•"
                    validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9]*/ }
                    onTextEdited: root.binding.fieldEdited(SignUpField.Confirmation, text)
                    Keys.onReturnPressed: referrerField.forceActiveFocus()
                    IconButton {
                        objectName: "registration-password-eye"
                        width: 32
                        height: 32
                        icon: root.binding.passwordsShown ? "◉" : "◎"
                        iconColor: Theme.textSecondary
                        toolTip: root.binding.passwordsShown ? "비밀번호 숨기기" : "비밀번호 보기"
                        onActivated: root.binding.togglePasswordsShown()
                    }
                }
            }

            Column {
                width: columns.columnWidth
                spacing: 8
                FieldLabel { text: "이용할 게임 하나만 선택해 주세요." }
                ThemedComboBox {
                    objectName: "registration-game-dropdown"
                    width: parent.width
                    model: root.binding.games
                    currentIndex: root.binding.selectedGameIndex
                    placeholder: root.binding.loadingGames ? "게임 목록 불러오는 중…"
                                                           : "게임을 선택해 주세요."
                    enabled: !root.binding.submitting && !root.binding.loadingGames
                             && root.binding.games.length > 0
                    Accessible.name: "전체 게임 목록"
                    onActivated: index => root.binding.selectGame(root.binding.games[index].code)
                }
                Row {
                    visible: root.binding.gameListMessage !== ""
                    spacing: 8
                    Text {
                        objectName: "registration-game-list-message"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.binding.gameListMessage
                        color: Theme.error
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    ActionButton {
                        objectName: "registration-game-retry-button"
                        height: 32
                        family: "outlined"
                        icon: "⟳"
                        text: "다시 불러오기"
                        textSize: 13
                        enabled: !root.binding.submitting
                        onActivated: root.binding.loadRegistrationGames()
                    }
                }
                Grid {
                    columns: 2
                    flow: Grid.TopToBottom
                    rows: 3
                    spacing: 6
                    Repeater {
                        model: root.binding.featuredGames
                        Rectangle {
                            id: card
                            required property var modelData
                            readonly property bool selected: modelData.code === root.binding.selectedCode
                            objectName: "registration-game-" + modelData.code
                            width: (columns.columnWidth - 6) / 2
                            height: 54
                            enabled: modelData.enabled
                            opacity: enabled ? 1 : 0.4
                            color: Theme.inputFill
                            border.color: selected ? Theme.accent : Theme.divider
                            border.width: selected ? 1.5 : 1
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.name + " 선택"
                            Behavior on opacity { NumberAnimation { duration: 140 } }
                            Behavior on border.color { ColorAnimation { duration: 140 } }
                            Rectangle {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: 10
                                height: 10
                                radius: 5
                                color: card.selected ? Theme.accent : "transparent"
                                border.color: card.selected ? Theme.accent : Theme.textMuted
                            }
                            Column {
                                x: 28
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    text: card.modelData.name
                                    color: Theme.text
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                    font.weight: Font.Bold
                                }
                                Text {
                                    text: card.modelData.company
                                    color: Theme.textMuted
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 11
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: card.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: root.binding.selectGame(card.modelData.code)
                            }
                            activeFocusOnTab: enabled
                            // Space or Enter chooses it, as a click does.
                            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                        || event.key === Qt.Key_Enter) {
                                    event.accepted = true
                                    root.binding.selectGame(card.modelData.code)
                                }
                            }
                            FocusFrame { anchors.margins: -2 }
                        }
                    }
                }
            }
        }

        Row {
            id: referrerBox
            anchors.top: columns.bottom
            anchors.topMargin: 16
            width: parent.width
            spacing: 14
            Column {
                width: (parent.width - parent.spacing) / 2
                spacing: 6
                FieldLabel { text: "추천인(선택)" }
                Text {
                    text: "소개해 주신 분의 ID나\n알고 있는 업체 코드가 있으면 적어 주세요."
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
                ThemedTextField {
                    id: referrerField
                    objectName: "registration-field-referrer"
                    width: parent.width
                    placeholderText: "ID · 업체 코드"
                    maximumLength: 60
                    onTextEdited: root.binding.fieldEdited(SignUpField.Referrer, text)
                    Keys.onReturnPressed: referrerField.focus = false
                }
            }
            Rectangle {
                objectName: "registration-referral-bonus"
                visible: root.binding.referralBonusShown
                width: (parent.width - parent.spacing) / 2
                height: bonusText.implicitHeight + 20
                color: "#171C10"
                border.color: Theme.accent
                Text {
                    id: bonusText
                    x: 10
                    y: 10
                    width: parent.width - 20
                    wrapMode: Text.WordWrap
                    textFormat: Text.StyledText
                    text: "<b>추천 보너스</b><br>가입 후 첫 결제 시, 소개해 주신 분과 새로 가입하신 분 두 분 모두에게 "
                          + "<font color=\"#C7FF3D\">서비스 60분(1시간)</font>을 넣어드립니다.  "
                          + "<small>* 아이디나 매장 코드를 정확히 적어주세요.</small>"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }

    Rectangle {
        id: messageStrip
        objectName: "registration-message-overlay"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        anchors.margins: 20
        height: messageText.implicitHeight + 16
        visible: opacity > 0
        opacity: root.binding.formMessage !== "" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        readonly property color tone: root.binding.submitting ? Theme.accent : Theme.error
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
        Rectangle { width: 3; height: parent.height; color: messageStrip.tone }
        Text {
            id: messageText
            objectName: "registration-message-text"
            x: 14
            y: 8
            width: parent.width - 28
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            text: root.binding.formMessage
            color: messageStrip.tone
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }

    Rectangle {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 70
        color: "#08090A"
        Rectangle { width: parent.width; height: 1; color: Theme.divider }

        ActionButton {
            objectName: "registration-cancel-button"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 110
            family: "outlined"
            text: "취소"
            enabled: !root.binding.submitting
            onActivated: root.binding.cancel()
        }

        ThemedCheckBox {
            objectName: "registration-agreement"
            anchors.centerIn: parent
            checked: root.binding.termsAgreed
            text: "이용약관 및 개인정보 수집·이용에\n동의합니다. (필수)"
            textSize: 12
            onToggled: root.binding.toggleTermsAgreed()
        }

        ActionButton {
            objectName: "registration-submit-button"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 170
            family: "filled"
            icon: "✚"
            text: root.binding.submitting ? "가입 처리중…" : "계정 만들기"
            busy: root.binding.submitting
            enabled: !root.binding.submitting
            onActivated: root.binding.submitRegistration()
        }
    }
}
