import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The settings page: language and theme, adding sources and launchers, About, the watch switch, the
// root that new custom game directories belong to, the source and launcher lists and the default
// launcher. It holds nothing of its own: every value is a window property, every action a callback.
ScrollView {
    id: page
    objectName: "settingsPage"
    // Read by the heading at its top.
    Accessible.name: heading.text

    // Exactly as wide as the page, so nothing scrolls sideways; a vertical scroll only when the window
    // is lower than the column needs.
    // The page asks the window for no height of its own; the window's layout gives it the rest.
    implicitWidth: 0
    implicitHeight: 0
    contentWidth: availableWidth
    contentHeight: column.height
    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    // Shown while the column is higher than the page, so that controls below the edge are known to
    // be there; the column then ends where the bar starts.
    ScrollBar.vertical.policy: column.height > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: column
        objectName: "settingsColumn"
        width: page.availableWidth - (page.ScrollBar.vertical.policy === ScrollBar.AlwaysOn
                                      ? page.ScrollBar.vertical.width : 0)
        // No cell stretches: the entries stand at the top at their own heights, and the column is as
        // high as they are (the page scrolls when it is lower).
        height: implicitHeight
        spacing: 10

        PlainText {
            id: heading
            objectName: "settingsHeading"
            Layout.fillWidth: true
            text: qsTr("目录与启动器设置")
            font.pixelSize: Theme.settingsHeadingFontSize
            color: Theme.pageTitle
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            MutedText {
                Layout.fillHeight: true
                verticalAlignment: Text.AlignVCenter
                text: qsTr("界面语言")
            }
            FlagComboBox {
                objectName: "languageSelector"
                label: qsTr("界面语言")
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                model: ["中文", "English"]
                flag: TextGlobal.english
                onPicked: (english) => {
                    TextGlobal.english = english
                    MainWindow.appearance_changed()
                }
            }
            MutedText {
                Layout.fillHeight: true
                verticalAlignment: Text.AlignVCenter
                text: qsTr("界面主题")
            }
            FlagComboBox {
                objectName: "themeSelector"
                label: qsTr("界面主题")
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                model: [qsTr("深色"), qsTr("浅色")]
                flag: MainWindow.light_theme
                onPicked: (light) => {
                    MainWindow.light_theme = light
                    MainWindow.appearance_changed()
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            PushButton {
                objectName: "addRootButton"
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("添加 Minecraft 根目录")
                enabled: !MainWindow.busy
                onClicked: MainWindow.add_source(0)
            }
            PushButton {
                objectName: "addCustomButton"
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("添加自定义游戏目录")
                enabled: !MainWindow.busy
                onClicked: MainWindow.add_source(1)
            }
            PushButton {
                objectName: "addLauncherButton"
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("添加启动器")
                onClicked: MainWindow.edit_launcher("")
            }
            PushButton {
                objectName: "aboutButton"
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("关于")
                onClicked: MainWindow.about_open = true
            }
            Item { Layout.fillWidth: true }
        }
        MutedText {
            objectName: "settingsHint"
            Layout.fillWidth: true
            // Linux shows the real data folder where the text names LocalAppData.
            text: qsTr("移除目录仅删除本程序的索引关联；数据与缓存位于 Windows LocalAppData。").replace("{}", () => MainWindow.data_dir_text)
        }
        TickBox {
            id: watchSwitch
            objectName: "watchSwitch"
            Layout.fillWidth: true
            Layout.minimumHeight: 18
            text: qsTr("监控目录变化并自动更新大小")
            checked: MainWindow.watch_enabled
            // The window holds the new state before the application is told.
            onToggled: {
                MainWindow.watch_enabled = checked
                checked = Qt.binding(() => MainWindow.watch_enabled)
                MainWindow.set_watching()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            MutedText {
                Layout.fillHeight: true
                verticalAlignment: Text.AlignVCenter
                text: qsTr("添加自定义游戏目录时，归属此根目录：")
            }
            LinkedComboBox {
                objectName: "rootSelector"
                label: qsTr("添加自定义游戏目录时，归属此根目录：")
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                windowProperty: "root_association_index"
                model: MainWindow.launcher_root_options
            }
        }
        ListView {
            id: sourceList
            objectName: "sourceList"
            Accessible.role: Accessible.List
            // Nothing on screen names the list itself: it is read by the heading's word for sources.
            Accessible.name: qsTr("目录")
            Layout.fillWidth: true
            Layout.minimumWidth: 50
            Layout.preferredHeight: 150
            Layout.minimumHeight: 150
            Layout.maximumHeight: 150
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: MainWindow.source_rows
            // The rows end where the bar starts while it shows.
            delegate: SourceRow { width: sourceList.width - (sourceList.overflows ? sourceList.ScrollBar.vertical.width : 0) }
            readonly property bool overflows: contentHeight > height
            ScrollBar.vertical: ScrollBar {
                objectName: "sourceListBar"
                policy: sourceList.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
        }
        MutedText {
            id: launcherHeading
            objectName: "launcherHeading"
            Layout.fillWidth: true
            text: qsTr("启动器安装（可添加多个副本；EXE 或 HMCL JAR + Java）")
        }
        ListView {
            id: launcherList
            objectName: "launcherList"
            Accessible.role: Accessible.List
            // Read by the heading above it.
            Accessible.name: launcherHeading.text
            Layout.fillWidth: true
            Layout.minimumWidth: 50
            Layout.preferredHeight: 120
            Layout.minimumHeight: 120
            Layout.maximumHeight: 120
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: MainWindow.launcher_rows
            // The rows end where the bar starts while it shows.
            delegate: LauncherRow { width: launcherList.width - (launcherList.overflows ? launcherList.ScrollBar.vertical.width : 0) }
            readonly property bool overflows: contentHeight > height
            ScrollBar.vertical: ScrollBar {
                objectName: "launcherListBar"
                policy: launcherList.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            LinkedComboBox {
                objectName: "defaultLauncherSelector"
                label: qsTr("启动器安装（可添加多个副本；EXE 或 HMCL JAR + Java）")
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                windowProperty: "selected_launcher_index"
                model: MainWindow.launcher_options
            }
            PushButton {
                objectName: "setDefaultLauncherButton"
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("设为全局默认启动器")
                onClicked: MainWindow.set_default_launcher()
            }
        }
    }
}
