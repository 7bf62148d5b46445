import QtQuick
import Kavnir

// Toasts float 40 px above the bottom edge, centred; a later one is drawn over an
// earlier one and each leaves on its own timer.
Item {
    id: layer
    required property var toasts

    Repeater {
        model: layer.toasts

        delegate: Item {
            id: toast
            required property int noteId
            required property var lines
            required property color borderColor

            objectName: "toast"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 40
            width: box.width
            height: box.height

            // A soft shadow: black at 27% in all, 3 px down, spread over about 8 px.
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    x: -(index + 1) * 2
                    y: 3 - (index + 1) * 2
                    width: box.width + (index + 1) * 4
                    height: box.height + (index + 1) * 4
                    color: "black"
                    opacity: 0.27 / 4
                }
            }

            Rectangle {
                id: box
                width: lineColumn.width + 48
                height: lineColumn.height + 28
                color: Theme.panel
                radius: Theme.cornerRadius
                border.width: 2
                border.color: toast.borderColor

                Column {
                    id: lineColumn
                    x: 24
                    y: 14

                    Repeater {
                        model: toast.lines
                        Text {
                            required property string modelData
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            lineHeight: 1.4
                        }
                    }
                }
            }
        }
    }
}
