pragma Singleton
import QtQuick
import Larkspan

// Every colour and font size of the window's own elements, for the light and the dark theme. One
// object for the whole window: components read from it instead of writing colours themselves.
QtObject {
    readonly property bool light: ThemeGlobal.light

    // Frame
    readonly property color windowBackground: system.window
    readonly property color sidebar: light ? "#E4EAF2" : "#181E28"
    readonly property color statusBar: light ? "#E4EAF2" : "#181F2A"
    readonly property color noticeBar: light ? "#F6E7D8" : "#3A2A1E"
    readonly property color noticeText: light ? "#182532" : "#EFF4FA"
    readonly property color mutedText: light ? "#344557" : "#C4CBD6"
    // The light sidebar would wash out the bright green: the brand word takes the selected entry's
    // green there.
    readonly property color brand: light ? "#16714B" : "#76DFB0"
    readonly property color progressTrack: "#26323B"
    readonly property color progressFill: "#63D8A0"
    readonly property color pageTitle: light ? "#182532" : "#F1F5FA"

    // Sidebar entries
    readonly property color navSelectedPill: light ? "#D9E9E3" : "#263B3C"
    readonly property color navSelectedText: light ? "#16714B" : "#8FEFBF"
    readonly property color navHoverPill: light ? "#D4DFEA" : "#242D3A"
    readonly property color navText: mutedText
    // The frame of the entry the keyboard is on.
    readonly property color focusFrame: system.highlight

    // Dialogs
    readonly property color backdrop: "#99000000"
    readonly property color card: light ? "#F8FAFC" : "#202B3A"
    readonly property color cardTitle: light ? "#182532" : "#FFFFFF"
    readonly property color issueText: light ? "#344557" : "#D0D9E4"

    // Settings page
    readonly property color settingsRow: light ? "#FFFFFF" : "#1C2532"
    readonly property int settingsHeadingFontSize: 24

    // Operation dialog and history page
    readonly property color operationOverlay: "#BB000000"
    readonly property color operationPreviewText: light ? "#344557" : "#D0D9E4"
    readonly property color historyText: light ? "#344557" : "#B6C2D1"
    readonly property int operationTitleFontSize: 22

    // Font sizes
    readonly property int baseFontSize: 13
    readonly property int brandFontSize: 17
    readonly property int sidebarHeaderFontSize: 11
    readonly property int sidebarFooterFontSize: 12
    readonly property int pageTitleFontSize: 22
    readonly property int dialogTitleFontSize: 21

    // The application palette the program sets for each theme (the one the native dialogs use too),
    // for the window's palette and the elements that match it.
    readonly property SystemPalette system: SystemPalette {}
    readonly property SystemPalette systemDisabled: SystemPalette { colorGroup: SystemPalette.Disabled }

    // Content page: table header, rows, empty state, list status and detail panel.
    readonly property color tableHeader: light ? "#DDE5EF" : "#212A37"
    readonly property color rowSelected: light ? "#D2EFE2" : "#24443D"
    readonly property color rowHover: light ? "#E8F1F7" : "#1E2B36"
    readonly property color rowPlain: light ? "#FFFFFF" : "#171F2A"
    readonly property color rowIconBox: light ? "#D9E9E3" : "#263B3C"
    readonly property color rowTitle: light ? "#182532" : "#EFF4FA"
    readonly property color rowTitleOffline: light ? "#925127" : "#DFAA86"
    readonly property color rowPath: light ? "#596D82" : "#8696AA"
    // The pale green of the glyph would vanish on the light icon box: it is darker there.
    readonly property color badgeGlyph: light ? "#2E8560" : "#85C9AA"
    readonly property color emptyStateText: light ? "#52667D" : "#91A0B3"
    readonly property color listStatusPanel: light ? "#FFFFFF" : "#1B2430"
    readonly property color listStatusText: light ? "#16714B" : "#8FEFBF"
    readonly property color detailPanel: light ? "#FFFFFF" : "#1A2330"
    readonly property color detailTitle: light ? "#182532" : "#F1F5FA"
    readonly property color detailText: light ? "#344557" : "#B6C2D1"
    readonly property color launcherStatus: light ? "#16714B" : "#86DFB5"
    readonly property color detailIconBox: "#2C5545"
    readonly property color detailBadgeGlyph: "#9AF0BC"
}
