import QtQuick
import Kavnir

// The kept-seat lobby's two ways out: end the remote seat too (red) or leave it running
// (green).
Column {
    id: root

    property bool exit1Enabled: false
    property bool exit2Enabled: false

    signal exit1Requested
    signal exit2Requested

    spacing: 11

    ParkedExitButton {
        objectName: "parked-lobby-full-exit-button"
        contentKey: "parked-lobby-full-exit-content"
        width: root.width
        height: 104
        exitStyle: "red"
        icon: "⏻"
        label: "프로그램 종료①\n(원격 pc도 종료됨)\n(남은 시간 저장됨)"
        hasAction: root.exit1Enabled
        onActivated: root.exit1Requested()
    }

    ParkedExitButton {
        objectName: "parked-lobby-park-exit-button"
        contentKey: "parked-lobby-park-exit-content"
        width: root.width
        height: 104
        exitStyle: "green"
        icon: "◔"
        label: "프로그램 종료②\n(원격 pc 계속 가동)\n(시간도 계속 소진됨)"
        hasAction: root.exit2Enabled
        onActivated: root.exit2Requested()
    }
}
