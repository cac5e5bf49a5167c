import QtQuick
import QtQuick.Controls
import Larkspan

// The nine actions of a row. The item id is taken when the menu opens, so a choice acts on that item
// even when other rows have changed since; once the item has left the list the menu is withdrawn and
// acts on nothing.
Menu {
    id: menu

    property string itemId: ""

    function openFor(id, x, y) {
        menu.itemId = id
        menu.popup(x, y)
    }

    function withdraw() {
        menu.itemId = ""
        menu.dismiss()
    }

    function act(action) {
        if (menu.itemId !== "")
            MainWindow.row_action(menu.itemId, action)
    }

    MenuItem {
        text: qsTr("定位目录")
        onTriggered: menu.act(RowAction.ShowInFolder)
    }
    MenuItem {
        text: qsTr("复制路径 Ctrl+C")
        onTriggered: menu.act(RowAction.CopyPath)
    }
    MenuItem {
        text: qsTr("重命名 F2")
        onTriggered: menu.act(RowAction.Rename)
    }
    MenuItem {
        text: qsTr("复制")
        onTriggered: menu.act(RowAction.Copy)
    }
    MenuItem {
        text: qsTr("移动")
        onTriggered: menu.act(RowAction.Move)
    }
    MenuItem {
        text: qsTr("备份")
        onTriggered: menu.act(RowAction.Backup)
    }
    MenuItem {
        text: qsTr("回收 Delete")
        onTriggered: menu.act(RowAction.Recycle)
    }
    MenuItem {
        text: qsTr("切换收藏")
        onTriggered: menu.act(RowAction.ToggleFavorite)
    }
    MenuItem {
        text: qsTr("打开所选启动器")
        onTriggered: menu.act(RowAction.OpenLauncher)
    }
}
