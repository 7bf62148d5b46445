import QtQuick
import Kavnir

// The root of the launcher: its title, the theme and its one page.
Item {
    readonly property string title: "KAVNIR Premium Launcher"

    LauncherHome {
        anchors.fill: parent
    }
}
