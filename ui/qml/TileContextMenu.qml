import QtQuick
import QtQuick.Controls
import Larkspan

// The tile's one-entry menu: show the tile's directory in the file manager; disabled on the grouped
// tile, which stands for no directory.
Menu {
    id: menu

    property int node: -1

    MenuItem {
        objectName: "revealEntry"
        text: qsTr("定位目录")
        enabled: menu.node >= 0
        checkable: false
        onTriggered: MainWindow.space_tile_action(menu.node, TileAction.Reveal)
    }
}
