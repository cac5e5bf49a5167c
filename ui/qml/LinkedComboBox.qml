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
    // Options may come from outside (names, paths): the drop-down list shows them as plain text.
    delegate: ItemDelegate {
        id: option

        required property int index
        required property var modelData

        width: ListView.view.width
        // The entry's name for assistive technology (the text below draws it; as the delegate's own
        // text an "&" would turn into a shortcut mark).
        Accessible.name: option.modelData
        highlighted: box.highlightedIndex === index
        hoverEnabled: box.hoverEnabled
        contentItem: Text {
            text: option.modelData
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.weight: box.currentIndex === option.index ? Font.DemiBold : Font.Normal
            // A highlighted entry lies on the palette's light colour, which the text colour reads on.
            color: box.palette.text
        }
    }
    // Assistive technology's press does what a click does: the box takes the focus and its choice
    // list opens (or closes again).
    Accessible.onPressAction: {
        if (!box.enabled)
            return
        box.forceActiveFocus(Qt.MouseFocusReason)
        box.popup.visible ? box.popup.close() : box.popup.open()
    }
    onActivated: (index) => MainWindow[box.windowProperty] = index
    onCurrentIndexChanged: {
        if (currentIndex !== MainWindow[windowProperty])
            Qt.callLater(box.linkToWindow)
    }
}
