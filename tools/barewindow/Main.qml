import QtQuick
import QtQuick.Window

Window {
    width: 1080
    height: 700
    visible: true
    color: "#050607"

    Text {
        anchors.centerIn: parent
        text: "KAVNIR Premium Launcher"
        color: "#F4F6F7"
        font.pixelSize: 17
    }
}
