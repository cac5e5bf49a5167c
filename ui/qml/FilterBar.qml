import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The list filters below the content header: the source, one exact tag, favourites only, and on the
// duplicate-candidates page the button that starts the duplicate search.
RowLayout {
    id: bar

    spacing: 0

    LinkedComboBox {
        objectName: "sourceFilter"
        windowProperty: "source_filter_index"
        model: MainWindow.source_filter_options
        Layout.preferredWidth: 220
        Layout.minimumWidth: 220
        Layout.maximumWidth: 220
        Layout.fillHeight: true
        Layout.minimumHeight: Math.max(32, implicitHeight)
    }
    EditField {
        objectName: "tagFilter"
        placeholderText: qsTr("按完整标签筛选")
        text: MainWindow.tag_filter_text
        onTextEdited: MainWindow.tag_filter_text = text
        Layout.fillWidth: true
        Layout.minimumWidth: Math.max(160, implicitWidth)
        Layout.fillHeight: true
        Layout.minimumHeight: Math.max(32, implicitHeight)
    }
    TickBox {
        objectName: "favoritesOnly"
        text: qsTr("仅收藏")
        checked: MainWindow.favorites_only
        onToggled: {
            MainWindow.favorites_only = checked
            checked = Qt.binding(() => MainWindow.favorites_only)
        }
        Layout.fillHeight: true
        Layout.minimumHeight: Math.max(18, implicitHeight)
    }
    Loader {
        objectName: "FindDuplicatesButton"
        active: MainWindow.current_page === Page.Duplicates
        visible: active
        Layout.fillHeight: true
        Layout.minimumWidth: Math.max(32, item ? (item as Item).implicitWidth : 0)
        sourceComponent: Component {
            PushButton {
                text: qsTr("检测重复候选")
                enabled: !MainWindow.busy
                onClicked: MainWindow.find_duplicates()
            }
        }
    }
}
