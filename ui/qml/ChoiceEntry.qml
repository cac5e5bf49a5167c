import QtQuick
import QtQuick.Controls
import Larkspan

// One entry of a selector's drop-down list, shown as plain text (options may be names and paths from
// outside); the shown entry in a heavier weight. The entry under the pointer or the keys is marked as
// the list marks its selected row, in the text colour: the style's own highlight is the palette's
// light colour, which in the light theme is the white of the highlighted text.
ItemDelegate {
    id: entry

    required property int index
    required property var modelData
    required property ComboBox selector

    width: ListView.view.width
    // The entry's name for assistive technology (the text below draws it; as the delegate's own text
    // an "&" would turn into a shortcut mark).
    Accessible.name: entry.modelData
    // Read in the order the entries stand in, whatever order the list made them in.
    ReadingOrder.index: index
    highlighted: selector.highlightedIndex === index
    hoverEnabled: selector.hoverEnabled
    contentItem: PlainText {
        text: entry.modelData
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.weight: entry.selector.currentIndex === entry.index ? Font.DemiBold : Font.Normal
        color: entry.selector.palette.text
    }
    background: Rectangle {
        color: entry.highlighted || entry.down ? Theme.rowSelected : "transparent"
    }
}
