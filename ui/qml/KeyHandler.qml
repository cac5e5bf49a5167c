import QtQuick

// The window's keyboard shortcuts. `handle` receives the keys that reach the frame's focus scope and
// no element inside it took; it answers whether it acted on the key.
QtObject {
    id: handler

    signal searchFocusRequested()

    // Codes handed to `item_key_action`.
    readonly property int codeEnter: 0
    readonly property int codeCopyPath: 1
    readonly property int codeRename: 2
    readonly property int codeBackup: 5
    readonly property int codeRecycle: 6
    readonly property int codeCheckAll: 10
    readonly property int codeClearChecks: 11
    readonly property int codeUp: 12
    readonly property int codeDown: 13

    function anyDialogOpen() {
        return win.operation_dialog_open || win.binding_dialog_open || win.launcher_dialog_open
            || win.about_open || win.issues_open
    }

    // The operation dialog closes through its own callback, which may first cancel its task.
    function closeDialogs() {
        if (win.operation_dialog_open)
            win.cancel_or_close_operation()
        win.binding_dialog_open = false
        win.launcher_dialog_open = false
        win.about_open = false
        win.issues_open = false
    }

    function listKeyCode(event) {
        switch (event.key) {
        case Qt.Key_F2: return codeRename
        case Qt.Key_Delete: return codeRecycle
        case Qt.Key_Return:
        case Qt.Key_Enter: return codeEnter
        case Qt.Key_Up: return codeUp
        case Qt.Key_Down: return codeDown
        }
        if (!(event.modifiers & Qt.ControlModifier))
            return -1
        switch (event.key) {
        case Qt.Key_A: return (event.modifiers & Qt.ShiftModifier) ? codeClearChecks : codeCheckAll
        case Qt.Key_C: return codeCopyPath
        case Qt.Key_B: return codeBackup
        }
        return -1
    }

    function handle(event) {
        const control = (event.modifiers & Qt.ControlModifier) !== 0
        if (event.key === Qt.Key_F5) {
            win.refresh()
            return true
        }
        if (control && (event.key === Qt.Key_F || event.key === Qt.Key_K)) {
            handler.searchFocusRequested()
            return true
        }
        if (event.key === Qt.Key_Escape) {
            closeDialogs()
            return true
        }
        if (anyDialogOpen())
            return false
        const page = win.current_page
        if (page === 6 || page === 7 || page === 8)
            return false
        const code = listKeyCode(event)
        if (code < 0)
            return false
        win.item_key_action(code)
        return true
    }
}
