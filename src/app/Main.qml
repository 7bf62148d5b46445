import QtQuick
import QtQuick.Window
import Kavnir

// The main window. Its size, frame and colour are set by the window manager at
// start-up, which also shows it once it is ready.
Window {
    id: root
    objectName: "launcher-main-window"
    title: app.title
    visible: false

    LauncherApp {
        id: app
        anchors.fill: parent
    }
}
