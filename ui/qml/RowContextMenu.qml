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

    Repeater {
        model: [
            { text: qsTr("定位目录"), action: RowAction.ShowInFolder },
            { text: qsTr("复制路径 Ctrl+C"), action: RowAction.CopyPath },
            { text: qsTr("重命名 F2"), action: RowAction.Rename },
            { text: qsTr("复制"), action: RowAction.Copy },
            { text: qsTr("移动"), action: RowAction.Move },
            { text: qsTr("备份"), action: RowAction.Backup },
            { text: qsTr("回收 Delete"), action: RowAction.Recycle },
            { text: qsTr("切换收藏"), action: RowAction.ToggleFavorite },
            { text: qsTr("打开所选启动器"), action: RowAction.OpenLauncher }
        ]
        MenuItem {
            required property var modelData
            text: modelData.text
            onTriggered: MainWindow.row_action(menu.itemId, modelData.action)
        }
    }
}
