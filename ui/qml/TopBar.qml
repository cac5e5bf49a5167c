import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The row above every page: the search field and the refresh and cancel buttons.
RowLayout {
    id: bar

    function focusSearch() {
        search.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    spacing: 0

    EditField {
        id: search
        objectName: "searchField"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: 160
        Layout.minimumHeight: 32
        placeholderText: qsTr("搜索地图名、实例、版本 ID 或真实路径…")
        text: MainWindow.search_text
        onTextEdited: {
            MainWindow.search_text = text
            MainWindow.search_edited()
        }
    }
    PushButton {
        objectName: "refreshButton"
        Layout.fillHeight: true
        Layout.minimumWidth: 32
        Layout.minimumHeight: 32
        text: qsTr("刷新 F5")
        enabled: !MainWindow.busy
        onClicked: MainWindow.refresh()
    }
    PushButton {
        objectName: "cancelButton"
        Layout.fillHeight: true
        Layout.minimumWidth: 32
        Layout.minimumHeight: 32
        text: qsTr("取消任务")
        enabled: MainWindow.busy
        onClicked: MainWindow.cancel_task()
    }
}
