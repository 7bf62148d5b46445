import QtQuick

// Holds a dialog that most runs never open: it is built the first time its open state
// turns true and kept from then on, so that a start does not pay for it while an opened
// dialog keeps answering its own close and following its state as before.
Loader {
    // The dialog's open state.
    property bool wanted: false

    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true
}
