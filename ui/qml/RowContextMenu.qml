import QtQuick
import QtQuick.Controls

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
        model: [qsTr("定位目录"), qsTr("复制路径 Ctrl+C"), qsTr("重命名 F2"), qsTr("复制"), qsTr("移动"), qsTr("备份"),
                qsTr("回收 Delete"), qsTr("切换收藏"), qsTr("打开所选启动器")]
        MenuItem {
            required property int index
            required property string modelData
            text: modelData
            onTriggered: win.row_action(menu.itemId, index)
        }
    }
}
