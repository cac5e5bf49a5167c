import QtQuick
import QtQuick.Controls
import Larkspan

// One tile of the tree map: its row's fractions times the area's size (unrounded, one pixel less in
// width and height so the area shows between tiles), the category colour, a white border while its
// node is the selected one, and a two-line caption only when the tile is larger than 65 x 32.
Rectangle {
    id: tile

    required property var model
    required property int index
    property real areaWidth: 0
    property real areaHeight: 0

    readonly property int node: model.node
    readonly property bool captionShown: width > 65 && height > 32

    x: model.x * areaWidth
    y: model.y * areaHeight
    width: Math.max(model.width * areaWidth - 1, 0)
    height: Math.max(model.height * areaHeight - 1, 0)
    color: model.color
    radius: 0
    antialiasing: false
    border.color: "#FFFFFF"
    border.width: tile.node >= 0 && MainWindow.space_selected_tile === tile.node ? 2 : 0

    Loader {
        objectName: "tileCaption"
        active: tile.captionShown
        // Two lines, each elided on its own: a long name ends in "…" and never runs over the size
        // line or out of the tile. To assistive technology the caption is one text.
        sourceComponent: Column {
            x: 5
            y: 4
            width: tile.width - 10
            Accessible.role: Accessible.StaticText
            Accessible.name: tile.model.name + "\n" + tile.model.size_text
            Text {
                objectName: "tileName"
                width: parent.width
                text: tile.model.name
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#FFFFFF"
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                Accessible.ignored: true
            }
            Text {
                objectName: "tileSize"
                width: parent.width
                text: tile.model.size_text
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#FFFFFF"
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                Accessible.ignored: true
            }
        }
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                MainWindow.space_tile_action(tile.node, TileAction.Select)
        }
        // Qt reports the second press of a double click instead of its release as a click: the
        // select of that release is sent here, before the drill-in.
        onDoubleClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton)
                return
            const node = tile.node
            const open = tile.model.drillable
            MainWindow.space_tile_action(node, TileAction.Select)
            if (open)
                MainWindow.space_tile_action(node, TileAction.Open)
        }
        onPressed: (mouse) => {
            if (mouse.button !== Qt.RightButton)
                return
            menu.active = true
            menu.item.popup()
        }
        onContainsMouseChanged: {
            if (containsMouse)
                MainWindow.space_selection_text = tile.model.label
        }
    }

    // Built the first time the tile is asked for it: a tree map shows up to 256 tiles at once.
    Loader {
        id: menu
        active: false
        sourceComponent: TileContextMenu {
            node: tile.node
        }
    }
}
