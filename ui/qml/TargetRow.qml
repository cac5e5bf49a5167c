import QtQuick
import Larkspan

// The target parent folder of a copy, move, backup or restore.
FolderRow {
    objectName: "targetRow"
    windowProperty: "operation_target_path"
    purpose: 0
    fieldName: "targetField"
    buttonName: "chooseTargetButton"
    placeholderText: MainWindow.operation_action === OperationAction.Backup ? qsTr("游戏目录之外的备份父目录")
                                                : qsTr("已添加游戏目录内对应的内容父目录，例如 saves")
    buttonText: qsTr("选择目标")
}
