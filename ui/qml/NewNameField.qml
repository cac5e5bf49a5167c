import QtQuick
import QtQuick.Controls
import Larkspan

// The new name of a rename, one value with the window's operation_new_name.
EditField {
    objectName: "newNameField"
    placeholderText: qsTr("新文件夹名 / 保留扩展名的新文件名")
    text: MainWindow.operation_new_name
    enabled: !MainWindow.busy
    onTextEdited: MainWindow.operation_new_name = text
}
