import QtQuick
import Kavnir

// The main window's page, holding the controller that every screen binds to.
Item {
    id: home
    objectName: "launcher-home"

    LauncherController {
        id: controller
        objectName: "launcher-controller"
        window: home.Window.window
    }

    Connections {
        target: home.Window.window
        function onFrameSwapped() {
            controller.onFirstFrame()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Text {
        anchors.centerIn: parent
        text: "카브니르 프리미엄 런처"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.displayMediumSize
        font.weight: Theme.displayWeight
    }

    ToastLayer {
        anchors.fill: parent
        toasts: controller.notifier.toasts
    }

    TimedMessageLayer {
        notifier: controller.notifier
        host: home
    }

    ProgramExitQuestion {
        controller: controller
    }
}
