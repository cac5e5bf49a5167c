import QtQuick

// Every colour and font size of the window's own elements, for the light and the dark theme.
// Components create one of these and read from it instead of writing colours themselves.
QtObject {
    readonly property bool light: ThemeGlobal.light

    // Frame
    readonly property color windowBackground: light ? "#F1F4F8" : "#10141B"
    readonly property color sidebar: light ? "#E4EAF2" : "#181E28"
    readonly property color statusBar: light ? "#E4EAF2" : "#181F2A"
    readonly property color mutedText: light ? "#344557" : "#C4CBD6"
    readonly property color brand: "#76DFB0"
    readonly property color progressTrack: "#26323B"
    readonly property color progressFill: "#63D8A0"
    readonly property color pageTitle: light ? "#182532" : "#F1F5FA"

    // Sidebar entries
    readonly property color navSelectedPill: light ? "#D9E9E3" : "#263B3C"
    readonly property color navSelectedText: light ? "#16714B" : "#8FEFBF"
    readonly property color navHoverPill: light ? "#D4DFEA" : "#242D3A"
    readonly property color navText: mutedText

    // Dialogs
    readonly property color backdrop: "#99000000"
    readonly property color card: light ? "#F8FAFC" : "#202B3A"
    readonly property color cardTitle: light ? "#182532" : "#FFFFFF"
    readonly property color issueText: light ? "#344557" : "#D0D9E4"

    // Font sizes
    readonly property int baseFontSize: 13
    readonly property int brandFontSize: 17
    readonly property int sidebarHeaderFontSize: 11
    readonly property int sidebarFooterFontSize: 12
    readonly property int pageTitleFontSize: 22
    readonly property int dialogTitleFontSize: 21

    // The ready-made widgets (text field, buttons, combo boxes, scroll bars) take their colours from
    // the window palette; these values give them a light and a dark scheme that match the frame.
    readonly property color paletteWindow: windowBackground
    readonly property color paletteWindowText: light ? "#182532" : "#E6EBF2"
    readonly property color paletteBase: light ? "#FFFFFF" : "#1B2430"
    readonly property color paletteAlternateBase: light ? "#EEF2F7" : "#202B3A"
    readonly property color paletteText: light ? "#182532" : "#E6EBF2"
    readonly property color paletteButton: light ? "#DCE3EC" : "#263241"
    readonly property color paletteButtonText: light ? "#182532" : "#E6EBF2"
    readonly property color paletteBrightText: "#FFFFFF"
    readonly property color paletteHighlight: light ? "#2E9E6E" : "#3FA57A"
    readonly property color paletteHighlightedText: "#FFFFFF"
    readonly property color paletteLight: light ? "#FFFFFF" : "#3A4858"
    readonly property color paletteMid: light ? "#B8C3D0" : "#3A4656"
    readonly property color paletteDark: light ? "#8E9BAA" : "#2C3746"
    readonly property color palettePlaceholderText: light ? "#7A8696" : "#7F8B9A"
    readonly property color paletteDisabledText: light ? "#9AA5B3" : "#6B7685"
}
