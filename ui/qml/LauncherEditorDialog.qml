import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// Adds or edits one launcher installation. Every field is a window property; "验证并保存" hands them
// to the application, which closes the dialog only once the controller has stored the installation.
CardDialog {
    x: (parent.width - width) * 0.5
    y: (parent.height - height) * 0.5
    width: 730
    height: 460
    // Assistive technology names the dialog by its title as shown.
    title: titleText.text
    cardName: "launcherEditorCard"
    coverName: "launcherEditorCover"
    onDismissed: MainWindow.launcher_dialog_open = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        PlainText {
            id: titleText
            objectName: "launcherEditorTitle"
            Layout.fillWidth: true
            text: qsTr("启动器安装")
            font.pixelSize: Theme.dialogTitleFontSize
            color: Theme.cardTitle
        }
        // The kind names are the same in every language.
        LinkedComboBox {
            objectName: "launcherKindSelector"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            windowProperty: "launcher_edit_kind"
            model: ["PCL2", "HMCL", "PCL CE"]
        }
        PathFieldRow {
            objectName: "launcherPath"
            Layout.fillWidth: true
            windowProperty: "launcher_edit_path"
            placeholderText: qsTr("启动器 EXE / HMCL JAR 的绝对路径")
            buttonText: qsTr("选择文件")
            onChooseClicked: MainWindow.choose_path(FilePurpose.LauncherProgram)
        }
        PathFieldRow {
            objectName: "launcherWorkingDir"
            Layout.fillWidth: true
            windowProperty: "launcher_edit_working_dir"
            placeholderText: qsTr("工作目录（通常为启动器所在目录）")
            buttonText: qsTr("选择目录")
            onChooseClicked: MainWindow.choose_path(FilePurpose.LauncherWorkingDir)
        }
        PathFieldRow {
            objectName: "launcherJava"
            Layout.fillWidth: true
            windowProperty: "launcher_edit_java"
            placeholderText: qsTr("HMCL JAR 使用的 java.exe / javaw.exe")
            buttonText: qsTr("选择 Java")
            onChooseClicked: MainWindow.choose_path(FilePurpose.Java)
        }
        MutedText {
            objectName: "launcherRootCaption"
            Layout.fillWidth: true
            text: qsTr("关联 Minecraft 根目录（不会更改启动器自身的配置）")
        }
        LinkedComboBox {
            objectName: "launcherRootSelector"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            windowProperty: "launcher_edit_root_index"
            model: MainWindow.launcher_root_options
        }
        MutedText {
            objectName: "launcherEditorHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("验证文件和工作目录后保存。打开启动器不会自动选择或启动版本。")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            PushButton {
                objectName: "saveLauncherButton"
                Layout.fillWidth: true
                Layout.minimumHeight: 32
                // The English text holds an "&", which a button would take for a shortcut mark.
                text: qsTr("验证并保存").replace(/&/g, "&&")
                // Assistive technology reads the text as written, with its single "&".
                Accessible.name: qsTr("验证并保存")
                onClicked: MainWindow.save_launcher()
            }
            PushButton {
                objectName: "launcherEditorCloseButton"
                Layout.fillWidth: true
                Layout.minimumHeight: 32
                text: qsTr("关闭")
                onClicked: MainWindow.launcher_dialog_open = false
            }
        }
    }
}
