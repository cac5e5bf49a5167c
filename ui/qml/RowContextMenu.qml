import QtQuick
import QtQuick.Controls
import Larkspan

// The nine actions of a row. The item id is taken when the menu opens, so a choice acts on that item
// even when the rows below the menu have changed since.
Menu {
    id: menu

    property string itemId: ""

    function openFor(id, x, y) {
        menu.itemId = id
        menu.popup(x, y)
    }

    MenuItem {
        text: qsTr("定位目录")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.ShowInFolder)
    }
    MenuItem {
        text: qsTr("复制路径 Ctrl+C")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.CopyPath)
    }
    MenuItem {
        text: qsTr("重命名 F2")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.Rename)
    }
    MenuItem {
        text: qsTr("复制")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.Copy)
    }
    MenuItem {
        text: qsTr("移动")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.Move)
    }
    MenuItem {
        text: qsTr("备份")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.Backup)
    }
    MenuItem {
        text: qsTr("回收 Delete")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.Recycle)
    }
    MenuItem {
        text: qsTr("切换收藏")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.ToggleFavorite)
    }
    MenuItem {
        text: qsTr("打开所选启动器")
        onTriggered: MainWindow.row_action(menu.itemId, RowAction.OpenLauncher)
    }
}
