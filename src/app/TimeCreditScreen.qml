import QtQuick
import Kavnir

// The time-credit page over the whole window: the products of the member's game, the
// deposit accounts, the depositor and the order; after an accepted order its summary.
Rectangle {
    id: root
    objectName: "time-credit-screen"

    required property ChargeBinding binding
    readonly property bool accepted: Object.keys(binding.acceptedOrder).length > 0

    color: Theme.background

    Connections {
        target: root.binding
        function onChanged() {
            if (root.binding.depositorFocusPending && depositorField.visible) {
                depositorField.forceActiveFocus()
                root.binding.focusTaken()
            }
        }
    }

    component Caption: Text {
        color: Theme.accent
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Black
        font.letterSpacing: 1.5
    }
    component Line: Text {
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 13
    }
    component SummaryRow: Row {
        property string label
        property string value
        spacing: 12
        Line { width: 80; text: parent.label; color: Theme.textMuted }
        Line { text: parent.value; font.weight: Font.Bold }
    }

    PageCaptionBar {
        id: caption
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        caption: "/  EXTEND SERVICE"
        // After an accepted order only the summary's own button closes the page.
        ActionButton {
            objectName: "charge-caption-back-button"
            visible: !root.accepted
            height: 32
            family: "outlined"
            icon: "←"
            text: "취소(Back)"
            textSize: 13.5
            onActivated: root.binding.close()
        }
    }

    ProgressRing {
        objectName: "charge-loading"
        anchors.centerIn: parent
        visible: root.binding.loading && !root.accepted
        size: 36
        lineWidth: 3.5
        color: Theme.accent
    }

    Item {
        objectName: "charge-offer-content"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: caption.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: !root.binding.loading && !root.accepted

        SectionHeader {
            id: header
            width: parent.width
            caption: "Time credit"
            title: "이용시간 충전"
            description: "상품과 입금 계좌를 선택하면 30분 동안 유효한 입금 예정 주문이 생성됩니다."
            Rectangle {
                width: chip.implicitWidth + 30
                height: 26
                color: Theme.inputFill
                border.color: Theme.divider
                Rectangle { x: 10; anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: Theme.accent }
                Line {
                    id: chip
                    objectName: "charge-status-chip"
                    x: 22
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.binding.statusText
                    font.pixelSize: 12
                }
            }
        }

        Row {
            anchors.top: header.bottom
            anchors.topMargin: 16
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 14

            BorderedPanel {
                width: (parent.width - parent.spacing) * 0.6
                height: parent.height
                Column {
                    width: parent.width
                    spacing: 6
                    Caption { text: "01  SELECT PRODUCT" }
                    Line { text: "충전할 시간 상품을 선택하세요."; color: Theme.textMuted }
                    Repeater {
                        model: root.binding.productRows
                        Rectangle {
                            id: productRow
                            required property var modelData
                            required property int index
                            objectName: "charge-product-" + index
                            width: parent.width
                            height: 40
                            color: index === root.binding.selectedProduct ? "#171C10" : "transparent"
                            border.color: index === root.binding.selectedProduct ? Theme.accent : "transparent"
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                            Line { x: 10; anchors.verticalCenter: parent.verticalCenter; text: productRow.modelData.price; font.weight: Font.Bold }
                            Line { x: 130; anchors.verticalCenter: parent.verticalCenter; text: productRow.modelData.amount }
                            Line { anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; text: productRow.modelData.rest; color: Theme.textSecondary }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.binding.selectProduct(productRow.index)
                            }
                            activeFocusOnTab: true
                            // Space or Enter chooses it, as a click does.
                            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                        || event.key === Qt.Key_Enter) {
                                    event.accepted = true
                                    root.binding.selectProduct(productRow.index)
                                }
                            }
                            FocusFrame { anchors.margins: -1 }
                        }
                    }
                    Column {
                        visible: root.binding.productRows.length === 0
                        spacing: 8
                        IconGlyph { glyph: "⚠"; size: 22; color: Theme.textMuted }
                        Line {
                            objectName: "charge-products-missing"
                            text: "이 게임의 충전 상품을 불러오지 못했습니다."
                            color: Theme.textMuted
                        }
                        ActionButton {
                            objectName: "charge-reload-button"
                            family: "outlined"
                            icon: "⟳"
                            text: "다시 불러오기"
                            onActivated: root.binding.loadChargeOffers()
                        }
                    }
                }
            }

            BorderedPanel {
                width: (parent.width - parent.spacing) * 0.4
                height: parent.height
                Column {
                    width: parent.width
                    spacing: 8
                    Caption { text: "02  PAYMENT NOTICE" }
                    Line {
                        objectName: "charge-selected-product"
                        text: root.binding.selectedProductText
                        font.pixelSize: 15
                        font.weight: Font.Black
                    }
                    Line { text: "입금 계좌"; color: Theme.textMuted }
                    Repeater {
                        model: root.binding.accounts
                        Rectangle {
                            id: accountTile
                            required property string modelData
                            required property int index
                            objectName: "charge-account-" + index
                            width: parent.width
                            height: 34
                            color: index === root.binding.selectedAccount ? "#171C10" : Theme.inputFill
                            border.color: index === root.binding.selectedAccount ? Theme.accent : Theme.divider
                            Line {
                                x: 10
                                width: parent.width - 20
                                elide: Text.ElideRight
                                anchors.verticalCenter: parent.verticalCenter
                                text: accountTile.modelData
                                font.pixelSize: 12
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.binding.selectAccount(accountTile.index)
                            }
                            activeFocusOnTab: true
                            // Space or Enter chooses it, as a click does.
                            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                        || event.key === Qt.Key_Enter) {
                                    event.accepted = true
                                    root.binding.selectAccount(accountTile.index)
                                }
                            }
                            FocusFrame { anchors.margins: -1 }
                        }
                    }
                    Line {
                        visible: root.binding.accounts.length === 0
                        text: "계좌 정보를 불러오지 못했습니다."
                        color: Theme.error
                    }
                    Line { text: "입금자명"; color: Theme.textMuted }
                    ThemedTextField {
                        id: depositorField
                        objectName: "charge-depositor-field"
                        width: parent.width
                        placeholderText: "실제 입금할 이름"
                        maximumLength: 10
                        text: root.binding.depositor
                        onTextEdited: root.binding.depositorEdited(text)
                        Keys.onReturnPressed: root.binding.submitChargeOrder()
                        Keys.onEnterPressed: root.binding.submitChargeOrder()
                    }
                    Line {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: "주문 생성 후 30분 이내에 선택한 계좌로 입금해 주세요."
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                    ActionButton {
                        objectName: "charge-order-button"
                        width: parent.width
                        family: "filled"
                        text: root.binding.submitting ? "신청 처리중…" : "입금 예정 주문 만들기"
                        busy: root.binding.submitting
                        enabled: !root.binding.submitting
                        onActivated: root.binding.submitChargeOrder()
                    }
                }
            }
        }
    }

    Row {
        objectName: "charge-order-summary"
        anchors.centerIn: parent
        visible: root.accepted
        spacing: 14

        BorderedPanel {
            width: 420
            height: 330
            Column {
                spacing: 8
                Caption { text: "ORDER ACCEPTED" }
                Line { text: "충전 신청이"; font.pixelSize: 22; font.weight: Font.Black }
                Line { text: "접수되었습니다."; font.pixelSize: 22; font.weight: Font.Black }
                SummaryRow { objectName: "charge-summary-userid"; label: "회원 ID"; value: root.binding.acceptedOrder.userid || "" }
                SummaryRow { objectName: "charge-summary-game"; label: "이용 게임"; value: root.binding.acceptedOrder.game || "" }
                SummaryRow { objectName: "charge-summary-price"; label: "신청 금액"; value: ViewFormat.groupedAmount(root.binding.acceptedOrder.price || "") + "원" }
                SummaryRow { objectName: "charge-summary-minutes"; label: "충전 시간"; value: (root.binding.acceptedOrder.totalMin || "") + "분" }
                SummaryRow { objectName: "charge-summary-depositor"; label: "입금자명"; value: root.binding.acceptedOrder.depositor || "" }
                Line {
                    width: 380
                    wrapMode: Text.WordWrap
                    text: "입금 확인 후 자동 충전되며, 30분이 지난 미입금 주문은 자동 폐기됩니다."
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
        }
        BorderedPanel {
            width: 300
            height: 330
            Column {
                spacing: 10
                Line { text: "입금 계좌"; color: Theme.textMuted }
                Line {
                    objectName: "charge-summary-bank"
                    width: 260
                    wrapMode: Text.WordWrap
                    text: root.binding.acceptedOrder.bank || ""
                    font.weight: Font.Bold
                }
                Line {
                    objectName: "charge-summary-amount"
                    text: ViewFormat.groupedAmount(root.binding.acceptedOrder.price || "") + "원"
                    color: Theme.accent
                    font.pixelSize: 22
                    font.weight: Font.Black
                }
                ActionButton {
                    objectName: "charge-summary-close-button"
                    width: 260
                    family: "filled"
                    text: "확인하고 닫기"
                    onActivated: root.binding.close()
                }
            }
        }
    }

    ModalDialog {
        id: confirmation
        objectName: "charge-confirm-dialog"
        width: 500
        frameColor: Theme.accent
        shown: root.binding.confirmOpen
        cancelButton: confirmCancel
        defaultButton: confirmYes

        DialogHeader {
            title: "충전 신청 확인"
            icon: "＋"
            bottomPadding: 16
        }
        Repeater {
            model: root.binding.confirmLines
            Line {
                required property string modelData
                width: parent.width
                text: modelData
                wrapMode: Text.Wrap
                topPadding: 3
                bottomPadding: 3
                font.pixelSize: 15
            }
        }
        Item { width: 1; height: 22 }
        DialogButtonRow {
            width: parent.width

            ActionButton {
                id: confirmCancel
                objectName: "charge-confirm-cancel-button"
                width: 120
                height: 50
                family: "outlined"
                text: "취소"
                onActivated: root.binding.answerConfirmation(false)
            }

            trailing: ActionButton {
                id: confirmYes
                objectName: "charge-confirm-yes-button"
                width: 170
                height: 50
                family: "filled"
                text: "신청하기"
                onActivated: root.binding.answerConfirmation(true)
            }
        }
    }
}
