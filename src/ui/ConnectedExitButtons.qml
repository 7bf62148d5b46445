import QtQuick
import Kavnir

// The connected screen's two ways out, side by side: end the remote seat too (red) or
// leave it running (green).
Row {
    id: root

    property bool exit1Enabled: false
    property bool exit2Enabled: false

    signal exit1Requested
    signal exit2Requested

    spacing: 11

    ParkedExitButton {
        objectName: "connected-full-exit-button"
        contentKey: "connected-full-exit-content"
        width: 225
        height: 82
        exitStyle: "red"
        icon: "⏻"
        label: "프로그램 종료①\n(원격 pc도 종료됨)\n(남은 시간 저장됨)"
        labelSize: 14.5
        labelLineHeight: 1.2
        hasAction: root.exit1Enabled
        onActivated: root.exit1Requested()
    }

    ParkedExitButton {
        objectName: "connected-park-exit-button"
        contentKey: "connected-park-exit-content"
        width: 225
        height: 82
        exitStyle: "green"
        icon: "◔"
        label: "프로그램 종료②\n(원격 pc 계속 가동)\n(시간도 계속 소진됨)"
        labelSize: 14.5
        labelLineHeight: 1.2
        hasAction: root.exit2Enabled
        onActivated: root.exit2Requested()
    }
}
