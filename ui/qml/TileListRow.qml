import QtQuick
import Larkspan

// One row of the tile list: the tile's name and, in the rightmost 105, its size; highlighted while its
// node is the selected one. A click selects, a double click opens a directory with children.
Rectangle {
    id: row

    required property var model
    required property int index

    // Read in the order the rows stand in, whatever order the list made them in.
    ReadingOrder.index: index

    readonly property int node: model.node

    height: 30
    color: node >= 0 && MainWindow.space_selected_tile === node ? (ThemeGlobal.light ? "#D2EFE2" : "#24443D")
                                                          : "transparent"

    MutedText {
        x: 0
        width: Math.max(row.width - 105, 0)
        height: 30
        text: row.model.name
    }
    MutedText {
        x: row.width - 105
        width: 105
        height: 30
        text: row.model.size_text
    }
    MouseArea {
        anchors.fill: parent
        onClicked: MainWindow.space_tile_action(row.node, TileAction.Select)
        onDoubleClicked: {
            const node = row.node
            const open = row.model.drillable
            MainWindow.space_tile_action(node, TileAction.Select)
            if (open)
                MainWindow.space_tile_action(node, TileAction.Open)
        }
    }
}
