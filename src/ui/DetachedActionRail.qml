import QtQuick
import Kavnir

// The detached notice's column of actions: reopen fills what the two exits leave.
// A button acts only when its own flag is set and the rail is not busy.
Column {
    id: root

    property string reopenLabel: ""
    property bool reopenEnabled: false
    property string exitLabel: ""
    property bool exitEnabled: false
    property string parkLabel: ""
    property bool parkEnabled: false
    property bool busy: false

    signal reopenPressed
    signal exitPressed
    signal parkPressed

    objectName: "detached-action-rail"
    width: 188
    spacing: 12

    NoticeActionButton {
        objectName: "detached-reopen-button"
        width: root.width
        height: root.height - exitButton.height - root.spacing
                - (parkButton.visible ? parkButton.height + root.spacing : 0)
        label: root.reopenLabel
        icon: "↻"
        slidingIcon: true
        baseFill: "#B87A22"
        hoverFill: "#D8972F"
        borderColor: "#FFD08A"
        textColor: "black"
        fontSize: 24
        fontWeight: Font.Black
        hasAction: root.reopenEnabled && !root.busy
        onActivated: root.reopenPressed()
    }
    NoticeActionButton {
        id: exitButton
        objectName: "detached-logout-button"
        width: root.width
        height: 104
        label: root.exitLabel
        icon: "⏻"
        baseFill: "#751F29"
        hoverFill: "#93303B"
        borderColor: "#E06B73"
        textColor: "white"
        fontSize: 13.5
        fontWeight: Font.Bold
        hasAction: root.exitEnabled && !root.busy
        onActivated: root.exitPressed()
    }
    NoticeActionButton {
        id: parkButton
        objectName: "detached-park-exit-button"
        visible: root.parkLabel !== ""
        width: root.width
        height: 104
        label: root.parkLabel
        icon: "◔"
        baseFill: "#245C3B"
        hoverFill: "#2F7A4E"
        borderColor: "#5EAD75"
        textColor: "white"
        fontSize: 13.5
        fontWeight: Font.Bold
        hasAction: root.parkEnabled && !root.busy
        onActivated: root.parkPressed()
    }
}
