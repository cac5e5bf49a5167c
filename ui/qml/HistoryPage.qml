import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The cleanup-and-backup page: restoring a directory backup, reading the history again, showing
// its folder, and the operation history as the journals tell it.
ColumnLayout {
    id: page

    spacing: 0

    RowLayout {
        objectName: "historyButtons"
        Layout.fillWidth: true
        spacing: 0

        PushButton {
            objectName: "restoreBackupButton"
            Layout.fillWidth: true
            Layout.minimumWidth: 32
            Layout.minimumHeight: 32
            text: qsTr("从目录备份恢复…")
            enabled: !MainWindow.busy
            onClicked: MainWindow.open_operation_dialog(OperationAction.Restore, false)
        }
        PushButton {
            objectName: "reloadHistoryButton"
            Layout.fillWidth: true
            Layout.minimumWidth: 32
            Layout.minimumHeight: 32
            text: qsTr("刷新记录")
            onClicked: MainWindow.reload_history()
        }
        PushButton {
            objectName: "historyFolderButton"
            Layout.fillWidth: true
            Layout.minimumWidth: 32
            Layout.minimumHeight: 32
            text: qsTr("打开记录目录")
            onClicked: MainWindow.open_history_folder()
        }
    }
    MutedText {
        objectName: "historyHint"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: qsTr("在内容列表勾选项目后可备份或回收。备份保存到游戏目录之外；回收站内容通过 Windows 回收站还原。批量操作逐项提交，取消后已完成项保留。")
    }
    ScrollView {
        id: historyArea
        objectName: "historyArea"
        // Read by the page's title, as the heading above the page shows it.
        Accessible.name: PageTitles.titleOf(Page.History)
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: 50
        Layout.minimumHeight: 50
        Layout.preferredHeight: 0
        // The layout alone sizes the area. An implicit height that followed the text would be the
        // area's height until the first layout pass, and the text's height would feed back into
        // itself through the visible height.
        implicitHeight: 0
        contentWidth: availableWidth
        contentHeight: Math.max(availableHeight, historyText.implicitHeight)
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        // Shown while the records overflow, so that a cut record says there is more.
        ScrollBar.vertical.policy: historyText.implicitHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

        Item {
            // The lines end where the bar stands when it shows (a width that followed the bar would
            // feed back into itself through the text's height).
            width: historyArea.availableWidth - historyArea.ScrollBar.vertical.width
            height: historyArea.contentHeight

            // A short text stands centred in the area; a long history starts at its first line.
            PlainText {
                id: historyText
                objectName: "historyText"
                width: parent.width
                y: (parent.height - height) / 2
                text: MainWindow.history_text
                wrapMode: Text.Wrap
                color: Theme.historyText
            }
        }
    }
}
