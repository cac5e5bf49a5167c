import QtQuick
import Larkspan

// The window's keyboard shortcuts. `handle` receives the keys that reach the frame's focus scope and
// no element inside it took, with the element that has the focus; it answers whether it acted on the
// key.
QtObject {
    id: handler

    signal searchFocusRequested()
    signal rowMenuRequested()

    function anyDialogOpen() {
        return MainWindow.operation_dialog_open || MainWindow.binding_dialog_open || MainWindow.launcher_dialog_open
            || MainWindow.about_open || MainWindow.issues_open
    }

    // The operation dialog closes through its own callback, which may first cancel its task.
    function closeDialogs() {
        if (MainWindow.operation_dialog_open)
            MainWindow.cancel_or_close_operation()
        MainWindow.binding_dialog_open = false
        MainWindow.launcher_dialog_open = false
        MainWindow.about_open = false
        MainWindow.issues_open = false
    }

    function listKeyCode(event) {
        switch (event.key) {
        case Qt.Key_F2: return KeyAction.Rename
        case Qt.Key_Delete: return KeyAction.Recycle
        case Qt.Key_Return:
        case Qt.Key_Enter: return KeyAction.Enter
        case Qt.Key_Up: return KeyAction.Up
        case Qt.Key_Down: return KeyAction.Down
        }
        if (!(event.modifiers & Qt.ControlModifier))
            return -1
        switch (event.key) {
        case Qt.Key_A: return (event.modifiers & Qt.ShiftModifier) ? KeyAction.ClearChecks : KeyAction.CheckAll
        case Qt.Key_C: return KeyAction.CopyPath
        case Qt.Key_B: return KeyAction.Backup
        }
        return -1
    }

    // The keys a text field keeps while it has the focus, whether or not it does anything with them:
    // Enter does nothing there, and none of them may act on the list behind the field.
    function fieldKeepsKey(event) {
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Up:
        case Qt.Key_Down:
        case Qt.Key_Delete:
            return true
        case Qt.Key_A:
        case Qt.Key_C:
            return (event.modifiers & Qt.ControlModifier) !== 0
        }
        return false
    }

    function isTextField(item) {
        return item instanceof TextInput || item instanceof TextEdit
    }

    // A button or check box with the focus keeps the keys a text field keeps: Return and Space press
    // it, and no key on it acts on the list. The content list's own row boxes leave the list its keys.
    function isControlOutsideList(item) {
        // Buttons, check boxes and entries: what every kind of button has.
        if (item === null || item.checkable === undefined || item.autoRepeat === undefined)
            return false
        for (let parent = item.parent; parent !== null; parent = parent.parent) {
            if (parent.objectName === "contentList")
                return false
        }
        return true
    }

    function handle(event, focusItem) {
        const control = (event.modifiers & Qt.ControlModifier) !== 0
        if (event.key === Qt.Key_F5) {
            MainWindow.refresh()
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
        if ((isTextField(focusItem) || isControlOutsideList(focusItem)) && fieldKeepsKey(event))
            return false
        const page = MainWindow.current_page
        if (page === Page.Storage || page === Page.History || page === Page.Settings)
            return false
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            handler.rowMenuRequested()
            return true
        }
        const code = listKeyCode(event)
        if (code < 0)
            return false
        MainWindow.item_key_action(code)
        return true
    }
}
