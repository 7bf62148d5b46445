import QtQuick
import QtQuick.Window
import Kavnir

Window {
    id: root
    objectName: "launcher-main-window"
    title: "KAVNIR Premium Launcher"
    width: 1080
    height: 700
    minimumWidth: 1080
    minimumHeight: 700
    maximumWidth: 1080
    maximumHeight: 700
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.background
    visible: true

    Text {
        anchors.centerIn: parent
        text: "카브니르 프리미엄 런처"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 30
        font.weight: Font.ExtraBold
    }
}
