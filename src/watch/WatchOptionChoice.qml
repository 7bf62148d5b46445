import QtQuick
import Kavnir

// One labelled drop-down of the spectating page's option bar. Shows the index it is
// given and reports a choice without keeping it, so the controller's clamped settings
// stay what is shown.
Column {
    id: root

    property string label: ""
    property var items: []
    property int shownIndex: 0

    signal chosen(int index)

    spacing: 4

    Text {
        text: root.label
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Bold
    }
    ThemedComboBox {
        objectName: root.objectName + "-box"
        width: root.width
        model: root.items
        currentIndex: root.shownIndex
        onActivated: index => {
            root.chosen(index)
            currentIndex = Qt.binding(() => root.shownIndex)
        }
    }
}
