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
        highlighted: box.highlightedIndex === index
        hoverEnabled: box.hoverEnabled
        contentItem: Text {
            text: option.modelData
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.weight: box.currentIndex === option.index ? Font.DemiBold : Font.Normal
            color: option.highlighted ? box.palette.highlightedText : box.palette.text
        }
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
