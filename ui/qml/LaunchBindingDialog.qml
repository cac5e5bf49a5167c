import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// Binds the selected item to a launcher installation, a target version, a game directory and
// optionally a launch script. A new choice in any of the three selectors (not the entry it already
// shows, picked again) empties both script fields and starts the detection again; save and clear
// close the dialog once the controller has stored them.
CardDialog {
    x: (parent.width - width) * 0.5
    y: (parent.height - height) * 0.5
    width: 680
    height: 510
    // Assistive technology names the dialog by its title as shown.
    title: titleText.text
    cardName: "bindingCard"
    coverName: "bindingCover"
    onDismissed: MainWindow.binding_dialog_open = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        PlainText {
            id: titleText
            objectName: "bindingTitle"
            Layout.fillWidth: true
            text: qsTr("关联所选条目 / 设置默认启动器")
            font.pixelSize: Theme.dialogTitleFontSize
            color: Theme.cardTitle
        }
        MutedText {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("手动映射保留真实游戏目录、根目录和具体版本 ID。共享存档请明确选择版本。")
        }
        Repeater {
            model: [
                { name: "bindingLauncherSelector", property: "selected_launcher_index", options: "launcher_options" },
                { name: "bindingTargetSelector", property: "binding_target_index", options: "binding_target_options" },
                { name: "bindingGameDirSelector", property: "binding_game_dir_index", options: "binding_game_dir_options" }
            ]
            LinkedComboBox {
                required property var modelData
                objectName: modelData.name
                Layout.fillWidth: true
                Layout.minimumHeight: 32
                windowProperty: modelData.property
                model: MainWindow[modelData.options]
                onPicked: MainWindow.binding_selection_changed()
            }
        }
        MutedText {
            objectName: "bindingScriptHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("可选：绑定启动器为这个版本导出的 BAT / CMD。留空时只打开启动器。")
        }
        PathFieldRow {
            id: scriptRow
            objectName: "bindingScript"
            Layout.fillWidth: true
            windowProperty: "binding_script_path"
            placeholderText: qsTr("该版本的启动脚本路径")
            buttonText: qsTr("选择脚本")
            onChooseClicked: MainWindow.choose_path(FilePurpose.Script)

            PushButton {
                objectName: "detectScriptButton"
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("自动识别")
                enabled: !MainWindow.busy
                onClicked: MainWindow.detect_launch_script()
            }
        }
        PathFieldRow {
            objectName: "bindingWorkingDir"
            Layout.fillWidth: true
            windowProperty: "binding_working_dir"
            placeholderText: qsTr("脚本工作目录（默认脚本所在目录）")
            buttonText: qsTr("选择工作目录")
            onChooseClicked: MainWindow.choose_path(FilePurpose.ScriptWorkingDir)
        }
        MutedText {
            objectName: "bindingMessage"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: MainWindow.binding_message
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            PushButton {
                objectName: "saveBindingButton"
                Layout.fillWidth: true
                Layout.minimumHeight: 32
                text: qsTr("保存关联")
                onClicked: MainWindow.save_binding()
            }
            PushButton {
                objectName: "clearBindingButton"
                Layout.fillWidth: true
                Layout.minimumHeight: 32
                text: qsTr("清除关联")
                onClicked: MainWindow.clear_binding()
            }
            PushButton {
                objectName: "bindingCloseButton"
                Layout.fillWidth: true
                Layout.minimumHeight: 32
                text: qsTr("关闭")
                onClicked: MainWindow.binding_dialog_open = false
            }
        }
    }
}
