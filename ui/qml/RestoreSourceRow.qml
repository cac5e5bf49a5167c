import QtQuick

// The backup folder a restore reads from.
FolderRow {
    objectName: "restoreSourceRow"
    windowProperty: "operation_backup_path"
    purpose: 1
    fieldName: "backupField"
    buttonName: "chooseBackupButton"
    placeholderText: qsTr("本程序生成的目录备份")
    buttonText: qsTr("选择备份")
}
