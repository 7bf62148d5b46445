pragma Singleton
import QtQuick

// The dark theme: every screen takes its colours and type from here.
QtObject {
    readonly property string fontFamily: "KavnirSans"

    readonly property color background: "#050607"
    readonly property color surface: "#111416"
    readonly property color panel: "#171A1D"
    readonly property color panelBorder: "#3B4248"
    readonly property color inputFill: "#0B0D0F"
    readonly property color divider: "#292E32"

    readonly property color text: "#F4F6F7"
    readonly property color textSecondary: "#C0C6CB"
    readonly property color textMuted: "#7E878E"

    readonly property color accent: "#C7FF3D"
    readonly property color textOnAccent: "#080A05"
    readonly property color accentHovered: "#D5FF70"
    readonly property color accentPressed: "#8FB921"
    readonly property color disabledFill: "#303438"
    readonly property color secondaryAccent: "#65B7FF"
    readonly property color error: "#FF5454"
}
