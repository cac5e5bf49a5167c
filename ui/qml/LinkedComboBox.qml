import QtQuick
import QtQuick.Controls
import Larkspan

// A combo box whose current index is one value with the window property named by `windowProperty`:
// a choice writes the property, and a value written into the property moves the selection. A new
// option list makes the box reset its index; the window's value is then taken again.
ComboBox {
    id: box

    required property string windowProperty

    function linkToWindow() {
        box.currentIndex = Qt.binding(() => MainWindow[box.windowProperty])
    }

    currentIndex: MainWindow[windowProperty]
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
    // Raised after the user chose an entry other than the one the window's value names; picking the
    // entry already shown again is no new choice.
    signal picked(int index)

    onActivated: (index) => {
        if (MainWindow[box.windowProperty] === index)
            return
        MainWindow[box.windowProperty] = index
        box.picked(index)
    }
    onCurrentIndexChanged: {
        if (currentIndex !== MainWindow[windowProperty])
            Qt.callLater(box.linkToWindow)
    }
}
