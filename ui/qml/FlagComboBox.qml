import QtQuick
import QtQuick.Controls
import Larkspan

// A two-entry selector that shows a flag of the window (entry 1 while it is set) and reports a pick.
// The flag drives the shown entry; the selector changes the flag only through `picked`, so that the
// caller can write the flag before it tells the application.
ComboBox {
    id: box

    property bool flag
    signal picked(bool value)

    function linkToFlag() {
        box.currentIndex = Qt.binding(() => box.flag ? 1 : 0)
    }

    currentIndex: flag ? 1 : 0
    // The label that names the box beside it (empty where none stands beside it). Assistive technology
    // is given the shown entry as the box's name and the label as its description; an empty box is
    // named by its label. (Qt Quick's combo box offers no value of its own to assistive technology.)
    property string label: ""
    Accessible.name: box.displayText !== "" ? box.displayText : box.label
    Accessible.description: box.label
    delegate: ChoiceEntry {
        selector: box
    }
    // Assistive technology's press does what a click does: the box takes the focus and its choice
    // list opens (or closes again).
    Accessible.onPressAction: {
        if (!box.enabled)
            return
        box.forceActiveFocus(Qt.MouseFocusReason)
        box.popup.visible ? box.popup.close() : box.popup.open()
    }
    onActivated: (index) => {
        box.picked(index === 1)
        box.linkToFlag()
    }
    // A new entry list (the language changed) resets the index; the flag's value is taken again.
    onCurrentIndexChanged: {
        if (currentIndex !== (flag ? 1 : 0))
            Qt.callLater(box.linkToFlag)
    }
}
