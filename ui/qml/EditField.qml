import QtQuick
import QtQuick.Controls

// The window's one-line text field, with the usual editing menu (cut, copy, paste, select all) on a
// right press, the menu key or Shift+F10.
TextField {
    id: field

    // The menu takes the keyboard focus, and the field drops its selection when it loses the focus:
    // the selection the menu acts on is the one the field had when the menu opened.
    property int menuSelectionStart: 0
    property int menuSelectionEnd: 0
    readonly property bool menuHasSelection: menuSelectionEnd > menuSelectionStart

    function openEditMenu(x, y) {
        field.menuSelectionStart = field.selectionStart
        field.menuSelectionEnd = field.selectionEnd
        editMenu.popup(field, x, y)
    }

    function editSelection(edit) {
        field.forceActiveFocus(Qt.PopupFocusReason)
        field.select(field.menuSelectionStart, field.menuSelectionEnd)
        edit()
    }

    // An empty field shows only its placeholder: that is the field's name.
    Accessible.name: placeholderText

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            field.openEditMenu(field.cursorRectangle.x, field.cursorRectangle.y + field.cursorRectangle.height)
            event.accepted = true
        }
    }

    // Only the right button: the left one stays the field's own.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => field.openEditMenu(mouse.x, mouse.y)
    }

    // Modal, so that Escape closes the menu alone also in a dialog, whose own Escape waits under a
    // modal popup; the window stays undimmed beneath it.
    Menu {
        id: editMenu
        objectName: "editMenu"
        modal: true
        dim: false

        MenuItem {
            objectName: "cutEntry"
            text: qsTr("剪切")
            enabled: field.menuHasSelection && !field.readOnly && field.echoMode === TextInput.Normal
            onTriggered: field.editSelection(() => field.cut())
        }
        MenuItem {
            objectName: "copyEntry"
            text: qsTr("复制")
            enabled: field.menuHasSelection && field.echoMode === TextInput.Normal
            onTriggered: field.editSelection(() => field.copy())
        }
        MenuItem {
            objectName: "pasteEntry"
            text: qsTr("粘贴")
            enabled: !field.readOnly && field.canPaste
            onTriggered: field.editSelection(() => field.paste())
        }
        MenuSeparator {}
        MenuItem {
            objectName: "selectAllEntry"
            text: qsTr("全选")
            enabled: field.text !== ""
            onTriggered: {
                field.forceActiveFocus(Qt.PopupFocusReason)
                field.selectAll()
            }
        }
    }
}
