import QtQuick
import Kavnir

// One of the failure pane's two inquiry buttons: the primary one red, the other plain.
HoverFillButton {
    id: root

    property string label: ""
    property bool primary: false

    fillKey: "connection-inquiry-" + label + "-fill"
    height: 42
    idleFill: primary ? "#D0343E" : "#15191C"
    hoverFill: primary ? "#E24E57" : "#2A3035"
    pressedFill: primary ? "#A8252E" : "#0C0E10"
    borderColor: primary ? "#FF5454" : "#4A5258"
    borderWidth: 1.5
    pressedContentOffset: 1.5
    accessibleName: label

    Text {
        anchors.centerIn: parent
        opacity: root.hasAction ? 1 : 0.45
        text: root.label
        color: root.primary ? "white" : Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Black
    }
}
