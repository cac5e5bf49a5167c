import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// How many rows are ticked, ticking or clearing the whole list, and the file operation previewed for
// them.
RowLayout {
    id: bar

    spacing: 0

    MutedText {
        objectName: "checkedCount"
        // One ticked row has a text of its own, which English reads in the singular.
        text: MainWindow.checked_count === 1 ? qsTr("已勾选 1 项")
                                             : qsTr("已勾选 ") + MainWindow.checked_count + qsTr(" 项")
        verticalAlignment: Text.AlignVCenter
        Layout.preferredWidth: 100
        Layout.minimumWidth: 100
        Layout.maximumWidth: 100
        Layout.fillHeight: true
    }
    PushButton {
        objectName: "checkAllButton"
        text: qsTr("全选当前列表")
        enabled: !MainWindow.busy
        onClicked: MainWindow.check_all()
        Layout.fillHeight: true
        Layout.minimumHeight: 32
    }
    PushButton {
        objectName: "clearChecksButton"
        text: qsTr("清空")
        onClicked: MainWindow.clear_checked()
        Layout.fillHeight: true
        Layout.minimumHeight: 32
    }
    LinkedComboBox {
        objectName: "batchAction"
        windowProperty: "batch_action"
        model: [qsTr("重命名"), qsTr("复制"), qsTr("移动"), qsTr("备份"), qsTr("移入回收站")]
        Layout.preferredWidth: 135
        Layout.minimumWidth: 135
        Layout.maximumWidth: 135
        Layout.fillHeight: true
        Layout.minimumHeight: 32
    }
    PushButton {
        objectName: "previewOperationButton"
        text: qsTr("预览操作…")
        enabled: !MainWindow.busy && (MainWindow.checked_count >= 1 || MainWindow.target_item_id !== "")
        onClicked: MainWindow.open_operation_dialog(MainWindow.batch_action, false)
        Layout.fillHeight: true
        Layout.minimumHeight: 32
    }
    Item {
        Layout.fillWidth: true
    }
}
