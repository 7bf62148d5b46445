import QtQuick
import QtQuick.Controls.Basic
import Kavnir

// A scrolling area with the theme's scroll bars: vertical only, since a sideways scroll
// would hide the start of every line.
ScrollView {
    id: root

    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical: ThemedScrollBar {
        parent: root
        x: root.mirrored ? 0 : root.width - width
        y: root.topPadding
        height: root.availableHeight
    }
}
