import QtQuick
import Kavnir

// One icon, drawn from the bundled symbol font in a square box of its size, so that
// icons of different widths keep the labels beside them in line.
Text {
    id: root

    property string glyph: ""
    property real size: 16

    width: Math.ceil(size * 1.2)
    height: Math.ceil(size * 1.2)
    text: glyph
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: Theme.text
    font.family: Theme.iconFontFamily
    font.pixelSize: Math.round(size)
}
