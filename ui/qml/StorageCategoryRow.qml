import QtQuick
import Larkspan

// One category of the breakdown: label and size above a bar whose fill, centred, shows the
// category's share of the whole analysis.
Item {
    id: row

    required property var model
    required property int index

    width: 250
    height: 38

    Item {
        id: textRow
        width: 250
        height: 23

        MutedText {
            width: 145
            height: textRow.height
            text: row.model.label
        }
        MutedText {
            x: 145
            width: 105
            height: textRow.height
            text: row.model.size_text
        }
    }
    Rectangle {
        objectName: "shareTrack"
        y: 26
        width: 250
        height: 12
        color: ThemeGlobal.light ? "#D9E9E3" : "#263B3C"

        Rectangle {
            objectName: "shareFill"
            width: row.model.share * 250
            height: 12
            x: (250 - width) / 2
            color: row.model.color
        }
    }
}
