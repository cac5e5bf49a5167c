import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The main window: sidebar, content column, progress strip and status bar inside the item that
// carries the keyboard shortcuts, and the dialog layer above them.
ApplicationWindow {
    id: window

    // Set once the shell has decided to close, so that the close goes through without asking again.
    property bool closeDecided: false
    // The element that takes the keyboard focus back once the dialogs that just closed are gone.
    property Item focusToReturn: null

    // Nothing behind an open dialog takes the keyboard focus.
    function focusSearch() {
        if (!keyHandler.anyDialogOpen())
            contentColumn.focusSearch()
    }

    // A closed dialog gives the keyboard focus back to where it was when the dialog opened, when that
    // element is still there to take it; else, once no dialog is left, the frame takes it, so that its
    // shortcuts work again without a click. Dialogs that close together close from the lowest up: the
    // lowest one's element is taken, which lies outside all of them.
    function keepFocusToReturn(from) {
        if (!window.canTakeFocus(window.focusToReturn) && window.canTakeFocus(from))
            window.focusToReturn = from
        Qt.callLater(window.returnFocus)
    }

    function returnFocus() {
        const target = window.focusToReturn
        window.focusToReturn = null
        if (window.canTakeFocus(target))
            target.forceActiveFocus(Qt.PopupFocusReason)
        else if (!keyHandler.anyDialogOpen())
            keyScope.forceActiveFocus()
    }

    function canTakeFocus(item) {
        return item !== null && item.visible && item.enabled
    }

    // A control that takes the keyboard focus is shown whole: every scrolling area around it moves
    // just enough, the innermost first. A control the pointer took is where the pointer is, and the
    // area stays, so that the press and its release land on the same control.
    function showFocusedControl() {
        const control = window.activeFocusItem
        if (control === null)
            return
        const asControl = control as Control
        if (asControl !== null && asControl.focusReason === Qt.MouseFocusReason)
            return
        // The content list is left alone: its rows never keep the focus (a row the view makes current
        // hands it back at once), and the list's own keys bring the chosen row into view.
        for (let area = control.parent; area !== null; area = area.parent) {
            if (area instanceof Flickable && area.objectName !== "contentList")
                window.scrollToShow(area, control)
        }
    }

    function scrollToShow(area, control) {
        const top = control.mapToItem(area.contentItem, 0, 0).y
        const bottom = top + control.height
        let y = area.contentY
        if (bottom > y + area.height)
            y = bottom - area.height
        if (top < y)
            y = top
        const highest = area.originY
        const lowest = area.originY + Math.max(0, area.contentHeight - area.height)
        area.contentY = Math.min(lowest, Math.max(highest, y))
    }

    title: "Larkspan"
    minimumWidth: 1020
    minimumHeight: 620
    width: 1260
    height: 790
    color: Theme.windowBackground

    // The ready-made widgets (text field, buttons, combo boxes, scroll bars) take their colours from
    // the window palette: the program's palette, which the style does not pass on by itself. The text
    // roles are set per group: a value for all groups would overwrite the disabled colour whenever it
    // changes after it. The dialogs' controls take it from the window.
    palette.window: Theme.system.window
    palette.active.windowText: Theme.system.windowText
    palette.inactive.windowText: Theme.system.windowText
    palette.base: Theme.system.base
    palette.alternateBase: Theme.system.alternateBase
    palette.active.text: Theme.system.text
    palette.inactive.text: Theme.system.text
    palette.button: Theme.system.button
    palette.active.buttonText: Theme.system.buttonText
    palette.inactive.buttonText: Theme.system.buttonText
    palette.brightText: Theme.system.highlightedText
    palette.highlight: Theme.system.highlight
    palette.highlightedText: Theme.system.highlightedText
    palette.light: Theme.system.light
    palette.mid: Theme.system.mid
    palette.dark: Theme.system.dark
    palette.placeholderText: Theme.system.placeholderText
    palette.toolTipBase: Theme.system.base
    palette.toolTipText: Theme.system.text
    palette.disabled.windowText: Theme.systemDisabled.windowText
    palette.disabled.text: Theme.systemDisabled.text
    palette.disabled.buttonText: Theme.systemDisabled.buttonText

    onActiveFocusItemChanged: window.showFocusedControl()

    onClosing: (close) => {
        if (!window.closeDecided)
            close.accepted = !MainWindow.close_requested()
    }

    Connections {
        target: MainWindow
        function onClose_now() {
            window.closeDecided = true
            window.close()
        }
        function onFocus_search_requested() {
            window.focusSearch()
        }
    }

    KeyHandler {
        id: keyHandler
        onSearchFocusRequested: window.focusSearch()
        onRowMenuRequested: contentColumn.openRowMenu()
    }

    // The keys that no element inside the frame takes come up to this item. It takes the focus
    // itself on a click where no element takes it, so that the list keys act on the list and not on
    // the search field that had the focus before. It is no stop of the Tab order, where it would show
    // nothing: the content list is the stop whose keys choose items.
    Item {
        id: keyScope
        objectName: "keyScope"
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => { event.accepted = keyHandler.handle(event, window.activeFocusItem) }

        // A click where no element takes the focus gives it to the frame.
        MouseArea {
            anchors.fill: parent
            onPressed: (mouse) => {
                keyScope.forceActiveFocus(Qt.MouseFocusReason)
                mouse.accepted = false
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                objectName: "mainArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                Sidebar {
                    objectName: "sidebar"
                    Layout.fillHeight: true
                    Layout.preferredWidth: 184
                    Layout.minimumWidth: 184
                    Layout.maximumWidth: 184
                }
                ContentColumn {
                    id: contentColumn
                    objectName: "contentColumn"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
            Loader {
                objectName: "NoticeBar"
                active: MainWindow.notice_text !== ""
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                sourceComponent: Component { NoticeBar {} }
            }
            ProgressStrip {
                objectName: "progressStrip"
                Layout.fillWidth: true
                Layout.preferredHeight: 3
                Layout.minimumHeight: 3
                Layout.maximumHeight: 3
            }
            StatusBar {
                objectName: "statusBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                Layout.minimumHeight: 34
                Layout.maximumHeight: 34
            }
        }
    }

    DialogLayer {
        objectName: "dialogLayer"
        anchors.fill: parent
        onDialogClosed: (focusBefore) => window.keepFocusToReturn(focusBefore)
        onEscapePressed: keyHandler.closeDialogs()
    }
}
