import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The heading row of every page but the settings page: the page title and, on the list pages, the
// game-directory filter and the sort order at the right end.
RowLayout {
    id: header

    readonly property int page: MainWindow.current_page
    readonly property bool showsSelectors: page !== Page.Storage && page !== Page.History
    readonly property var sortOptions: [
        qsTr("名称 A → Z"), qsTr("大小 ↓"), qsTr("大小 ↑"), qsTr("时间 ↓"), qsTr("时间 ↑"),
        qsTr("所属目录"), qsTr("最近打开 ↓")
    ]

    spacing: 0

    PlainText {
        objectName: "pageTitle"
        Layout.fillHeight: true
        text: PageTitles.titleOf(header.page)
        font.pixelSize: Theme.pageTitleFontSize
        font.weight: 600
        color: Theme.pageTitle
    }
    Item {
        Layout.fillWidth: true
    }
    Loader {
        objectName: "GameDirFilterSelector"
        active: header.showsSelectors
        visible: active
        Layout.preferredWidth: 190
        Layout.minimumWidth: 190
        Layout.maximumWidth: 190
        Layout.fillHeight: true
        Layout.minimumHeight: 32
        sourceComponent: Component {
            LinkedComboBox {
                windowProperty: "game_dir_filter_index"
                model: MainWindow.game_dir_filter_options
            }
        }
    }
    Loader {
        objectName: "SortOrderSelector"
        active: header.showsSelectors
        visible: active
        Layout.preferredWidth: 155
        Layout.minimumWidth: 155
        Layout.maximumWidth: 155
        Layout.fillHeight: true
        Layout.minimumHeight: 32
        sourceComponent: Component {
            LinkedComboBox {
                windowProperty: "sort_index"
                model: header.sortOptions
            }
        }
    }
}
