import QtQuick
import QtQuick.Controls
import Larkspan

// The frame every dialog of the window shares: a modal dialog in the window's overlay that dims the
// whole window and keeps every press and wheel turn from what lies beneath, on a rounded card with
// a 22-pixel margin. It opens as soon as it is made; the window's flag of the dialog decides when it
// is made and dropped, and only the window's own Escape handling and the dialog's buttons change
// that flag. The dialog places its card itself (x, y, width, height within the window).
//
// An open dialog owns the keyboard: it takes the focus to its first control, Tab and Shift+Tab go
// round its own controls, and nothing behind it takes a key. Escape and F5 keep working in it.
Dialog {
    id: dialog

    // The names under which the card and the dimmed cover can be found.
    property string cardName: ""
    property string coverName: ""
    property color coverColor: Theme.backdrop
    // Where the keyboard focus was when the dialog opened: the window gives it back there.
    property Item focusBefore: null
    // The control that takes the keyboard focus when the dialog opens; none: the first in the Tab
    // order. A dialog whose first control acts at once names a harmless one here.
    property Item initialFocus: null

    // Raised when the dialog is closed by anything but its flag; the dialog writes its flag back.
    signal dismissed()
    // Raised by Escape wherever the focus is: the window closes its dialogs then. Only the topmost
    // dialog's shortcut is live, and the window's own shortcuts wait while a dialog is open.
    signal escapePressed()

    default property alias content: body.data

    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 22
    header: null
    footer: null

    background: Rectangle {
        objectName: dialog.cardName
        radius: 9
        color: Theme.card
    }
    Overlay.modal: Rectangle {
        objectName: dialog.coverName
        color: dialog.coverColor
    }

    // The named first control, else the first in the Tab order, takes the keyboard focus.
    function focusFirstControl() {
        if (dialog.initialFocus !== null && dialog.initialFocus.visible && dialog.initialFocus.enabled) {
            dialog.initialFocus.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const first = body.nextItemInFocusChain(true)
        for (let item = first; item !== null; item = item.parent) {
            if (item === body) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    // Escape is the dialog's unless the keyboard is in a menu or choice list (opened from the dialog or
    // a field in it): then that popup's own Escape closes it alone, and the dialog's would come first.
    // With dialogs stacked, the top one takes the key.
    readonly property bool keysInDialog: {
        const window = ApplicationWindow.window
        const focused = window !== null ? window.activeFocusItem : null
        if (focused === null)
            return true
        if (focused.popup !== undefined && focused.popup !== null && focused.popup.visible)
            return false
        for (let item = focused; item !== null; item = item.parent) {
            if (item.isDialogBody === true)
                return true
            if (item === dialog.Overlay.overlay)
                return false
        }
        return true
    }

    focus: true
    Component.onCompleted: {
        const window = ApplicationWindow.window
        dialog.focusBefore = window !== null ? window.activeFocusItem : null
        open()
    }
    onOpened: dialog.focusFirstControl()
    onClosed: dismissed()

    // The dialog's own elements go into this item, which carries the window's palette: the controls of
    // a popup do not follow a later change of the window's or the popup's palette, but they do follow
    // the palette of an item they lie in, also after a theme switch while the dialog is open.
    Item {
        id: body
        anchors.fill: parent
        palette: dialog.ApplicationWindow.window.palette

        readonly property bool isDialogBody: true
    }

    // A key with any of the modifiers held counts as the key itself, as it does outside the dialogs.
    function withAnyModifiers(key) {
        const modifiers = ["Ctrl", "Shift", "Alt", "Meta"]
        const sequences = []
        for (let set = 0; set < 16; ++set) {
            let sequence = ""
            for (let i = 0; i < 4; ++i) {
                if (set & (1 << i))
                    sequence += modifiers[i] + "+"
            }
            sequences.push(sequence + key)
        }
        return sequences
    }

    Shortcut {
        sequences: dialog.withAnyModifiers("Escape")
        context: Qt.WindowShortcut
        enabled: dialog.keysInDialog
        onActivated: dialog.escapePressed()
    }
    // The refresh key works on every page and while a dialog is open.
    Shortcut {
        sequences: dialog.withAnyModifiers("F5")
        context: Qt.WindowShortcut
        onActivated: MainWindow.refresh()
    }
}
