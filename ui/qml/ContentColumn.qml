import QtQuick
import QtQuick.Layouts
import Larkspan

// The right-hand column: the top bar, then the regions the current page asks for, top to bottom.
// A region exists only while its condition holds; an absent region takes neither room nor spacing.
// Regions whose components are not built yet are empty hosts that already hold their condition and
// their place in the column.
Item {
    id: column

    readonly property int page: MainWindow.current_page
    // Pages 6, 7 and 8 are the storage, cleanup-and-backup and settings pages; every other value
    // shows the content list and its bars.
    readonly property bool listPage: page !== Page.Storage && page !== Page.History && page !== Page.Settings

    function focusSearch() {
        topBar.focusSearch()
    }

    function openRowMenu() {
        const content = contentPage.item as ContentPage
        if (content !== null)
            content.openTargetMenu()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        TopBar {
            id: topBar
            objectName: "topBar"
            Layout.fillWidth: true
            Layout.fillHeight: false
        }
        Loader {
            objectName: "ContentHeader"
            active: column.page !== Page.Settings
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component { ContentHeader {} }
        }
        Loader {
            objectName: "FilterBar"
            active: column.listPage
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component { FilterBar {} }
        }
        Loader {
            objectName: "ListNotice"
            active: column.page === Page.Duplicates
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component { ListNotice {} }
        }
        Loader {
            objectName: "BatchBar"
            active: column.listPage
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component { BatchBar {} }
        }
        Loader {
            id: contentPage
            objectName: "ContentPage"
            active: column.listPage
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: item ? (item as ContentPage).minimumHeight : 0
            sourceComponent: Component { ContentPage {} }
        }
        Loader {
            objectName: "StoragePage"
            active: column.page === Page.Storage
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 50
            Layout.minimumHeight: 50
            sourceComponent: Component { StoragePage {} }
        }
        Loader {
            objectName: "HistoryPage"
            active: column.page === Page.History
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: Component { HistoryPage {} }
        }
        Loader {
            objectName: "SettingsPage"
            active: column.page === Page.Settings
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            // Loaded by address, so that a page that fails to build leaves a message, not a blank area.
            source: "SettingsPage.qml"
            onStatusChanged: {
                if (status !== Loader.Error)
                    return
                // The toolkit's own reason, in the program's failure message and the window's language.
                const reason = Qt.createComponent(source).errorString().trim()
                MainWindow.status_text = qsTr("操作失败：" + reason)
            }
        }
    }
}
