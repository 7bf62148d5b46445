import QtQuick
import Kavnir

// "시간 동기화" beside the way back, in the same look.
BackToLobbyButton {
    keyPrefix: "connection-time-fix"
    label: "시간 동기화"
    icon: "⟳"
}
