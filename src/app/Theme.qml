pragma Singleton
import QtQuick

// The dark theme: every screen takes its colours and type from here.
QtObject {
    readonly property bool dark: true
    readonly property string fontFamily: "KavnirSans"
    // Icons are drawn from the bundled symbol font, so every icon shares one drawing.
    readonly property string iconFontFamily: "KavnirSymbols"

    readonly property color background: "#050607"
    readonly property color surface: "#111416"
    // Panels, dialogs, toasts and snack bars: 1 px border, square corners.
    readonly property color panel: "#171A1D"
    readonly property color panelBorder: "#3B4248"
    readonly property int panelBorderWidth: 1
    readonly property int cornerRadius: 0
    readonly property color divider: "#292E32"

    readonly property color inputFill: "#0B0D0F"
    readonly property real inputFocusedBorderWidth: 1.5
    readonly property real inputErrorBorderWidth: 1.5

    readonly property color text: "#F4F6F7"
    readonly property color textSecondary: "#C0C6CB"
    readonly property color textMuted: "#7E878E"

    readonly property color accent: "#C7FF3D"
    readonly property color textOnAccent: "#080A05"
    readonly property color accentHovered: "#D5FF70"
    readonly property color accentPressed: "#8FB921"
    readonly property color disabledFill: "#303438"
    readonly property color disabledText: textMuted
    readonly property color secondaryAccent: "#65B7FF"
    readonly property color error: "#FF5454"
    readonly property color warning: "#FFB84D"
    readonly property color success: "#2FBF71"

    // The keyboard's place: a frame around the focused control, apart from it so that it
    // shows on any fill.
    readonly property color focusRing: secondaryAccent
    readonly property int focusRingWidth: 2
    readonly property int focusRingGap: 3

    // What a modal dialog lays over the window behind it.
    readonly property color scrim: "#B3000000"

    // Buttons. Filled: accent background. Outlined: border turns secondary on hover.
    readonly property int filledButtonTextSize: 15
    readonly property int filledButtonTextWeight: Font.ExtraBold
    readonly property int filledButtonMinimumHeight: 46
    readonly property color outlinedButtonBorder: panelBorder
    readonly property color outlinedButtonBorderHovered: textSecondary
    readonly property int outlinedButtonBorderWidth: 1
    readonly property color outlinedButtonText: text
    readonly property color textButtonText: textSecondary
    readonly property real textButtonTextSize: 14.5
    readonly property int textButtonTextWeight: Font.Bold

    // Check boxes.
    readonly property color checkBoxTicked: accent
    readonly property color checkBoxUnticked: inputFill
    readonly property color checkMark: background
    readonly property color checkBoxBorder: panelBorder
    readonly property real checkBoxBorderWidth: 1.2

    // Scroll bars: square.
    readonly property int scrollBarThickness: 7
    readonly property color scrollBarThumb: panelBorder
    readonly property color scrollBarThumbHovered: textSecondary

    // Tooltips: a small panel rather than the platform's pale box.
    readonly property real tooltipTextSize: 12.5

    // Type scale, in logical pixels; font.pixelSize takes whole ones, so round at use.
    readonly property int displayLargeSize: 42
    readonly property int displayMediumSize: 30
    readonly property int displaySmallSize: 23
    readonly property int displayWeight: Font.ExtraBold
    readonly property int headlineLargeSize: 20
    readonly property int headlineMediumSize: 17
    readonly property int headlineWeight: Font.Bold
    readonly property real bodyLargeSize: 17
    readonly property real bodyMediumSize: 15.5
    readonly property real bodySmallSize: 13.5
    readonly property real bodyLargeLineHeight: 1.45
    readonly property real bodyMediumLineHeight: 1.42
    readonly property real bodySmallLineHeight: 1.4
    readonly property int labelSize: 15
    readonly property int labelWeight: Font.ExtraBold
}
