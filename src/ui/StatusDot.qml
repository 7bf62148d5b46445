import QtQuick

// A filled square marking a state by its colour.
Rectangle {
    property real side: 8

    width: side
    height: side
    radius: 0
}
