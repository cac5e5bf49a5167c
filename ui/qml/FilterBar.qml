import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The list filters below the content header: the source, one exact tag, favourites only, and on the
// duplicate-candidates page the button that starts the duplicate search.
RowLayout {
    id: bar

    spacing: 0

    LinkedComboBox {
        objectName: "sourceFilter"
        windowProperty: "source_filter_index"
        model: win.source_filter_options
        Layout.preferredWidth: 220
        Layout.minimumWidth: 220
        Layout.maximumWidth: 220
        Layout.fillHeight: true
        Layout.minimumHeight: Math.max(32, implicitHeight)
    }
    TextField {
        objectName: "tagFilter"
        placeholderText: qsTr("按完整标签筛选")
        text: win.tag_filter_text
        onTextEdited: win.tag_filter_text = text
        Layout.fillWidth: true
        Layout.minimumWidth: Math.max(160, implicitWidth)
        Layout.fillHeight: true
        Layout.minimumHeight: Math.max(32, implicitHeight)
    }
    CheckBox {
        objectName: "favoritesOnly"
        text: qsTr("仅收藏")
        checked: win.favorites_only
        onToggled: {
            win.favorites_only = checked
            checked = Qt.binding(() => win.favorites_only)
        }
        Layout.fillHeight: true
        Layout.minimumHeight: Math.max(18, implicitHeight)
    }
    Loader {
        objectName: "FindDuplicatesButton"
        active: win.current_page === 12
        visible: active
        Layout.fillHeight: true
        Layout.minimumWidth: Math.max(32, item ? item.implicitWidth : 0)
        sourceComponent: Component {
            Button {
                text: qsTr("检测重复候选")
                enabled: !win.busy
                onClicked: win.find_duplicates()
            }
        }
    }
}
