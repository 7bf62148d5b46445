import QtQuick
import Kavnir

// A sidebar page whose content comes later: only the page, carrying its key.
Rectangle {
    color: Theme.background
}
