import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The list pages' body: the table (column header, rows, and the empty state while there is no row),
// on the overview below the index's statistics, and, while an item is targeted, its detail panel at
// the right. The panel starts level with the statistics, which then span the table's width only.
Item {
    id: page

    readonly property int rowHeight: 74
    readonly property int rowCount: list.count
    readonly property bool listEmpty: list.count === 0
    readonly property bool showsStatistics: MainWindow.current_page === Page.Overview
    // The least height the page needs: the statistics while they show, the column header over a strip
    // of rows, with the empty state's cell while it shows, and the panel's own least height while the
    // panel shows.
    readonly property real minimumHeight: Math.max((showsStatistics ? 104 + 14 : 0) + 35 + 50 + (listEmpty ? 120 : 0),
                                                   panelHost.item ? (panelHost.item as DetailPanel).minimumHeight : 0)

    // Keeps the selected row in view with the least scrolling; no selection goes back to the top.
    // The view places the rows itself: rows inserted or removed above those in view leave these
    // where they are, which moves the list's origin rather than the rows.
    function scrollSelectedIntoView() {
        page.shownTarget = MainWindow.target_item_id
        const i = MainWindow.selected_row
        if (i < 0 || i >= list.count)
            list.positionViewAtBeginning()
        else
            list.positionViewAtIndex(i, ListView.Contain)
    }

    // Opens the row menu of the targeted item at the top left of the row's menu area, as the menu key
    // and Shift+F10 do; the first entry takes the keyboard focus.
    function openTargetMenu() {
        const target = MainWindow.target_item_id
        if (target === "")
            return
        let row = page.rowOf(target)
        if (row === null && MainWindow.selected_row >= 0) {
            list.positionViewAtIndex(MainWindow.selected_row, ListView.Contain)
            row = page.rowOf(target)
        }
        if (row === null)
            return
        const at = row.mapToItem(page, 40, 0)
        rowMenu.parent = page
        rowMenu.openFor(target, at.x, at.y)
        rowMenu.currentIndex = 0
    }

    // The item whose row was last brought into view. A new list moves the selected item's row number
    // without a new choice: the list then keeps its place instead of jumping to the row.
    property string shownTarget: ""

    // Chooses the row at `index` (kept inside the list) as a click does, scrolled into view first so
    // that its row exists to name the item.
    function chooseRow(index) {
        if (list.count === 0)
            return
        const i = Math.max(0, Math.min(list.count - 1, index))
        list.positionViewAtIndex(i, ListView.Contain)
        const row = list.itemAtIndex(i) as ContentRow
        if (row === null)
            return
        MainWindow.target_item_id = row.itemId
        MainWindow.select_item(row.itemId)
    }

    // The whole rows the list shows at once: a page for Page Up and Page Down.
    function rowsPerPage() {
        return Math.max(1, Math.floor(list.height / page.rowHeight))
    }

    // Whether the selected item is one of the rows this list shows.
    function targetRow() {
        const i = MainWindow.selected_row
        return MainWindow.target_item_id !== "" && i >= 0 && i < list.count ? i : -1
    }

    // An open row menu whose item is no longer in the list goes: its row has left, or holds another
    // item now. The menu is opened on a row in view and an update keeps the rows in view where they
    // are, so its item is among the rows that exist while it is still listed.
    function closeMenuOfLeftRow() {
        if (!rowMenu.opened)
            return
        list.forceLayout()
        if (page.rowOf(rowMenu.itemId) === null)
            rowMenu.withdraw()
    }

    function rowOf(itemId) {
        const rows = list.contentItem.children
        for (let i = 0; i < rows.length; ++i) {
            const row = rows[i] as ContentRow
            // A row the list has let go of but not yet destroyed is no row of the list.
            if (row !== null && row.visible && row.itemId === itemId && list.itemAtIndex(row.index) === row)
                return row
        }
        return null
    }

    function focusFrame() {
        for (let item = page.parent; item; item = item.parent) {
            if (item.objectName === "keyScope") {
                item.forceActiveFocus(Qt.MouseFocusReason)
                return
            }
        }
    }

    Connections {
        target: MainWindow
        function onSelected_rowChanged() {
            if (MainWindow.target_item_id !== page.shownTarget || MainWindow.target_item_id === "")
                page.scrollSelectedIntoView()
        }
        // A new list: a menu opened on the old one acts on nothing.
        function onItem_rowsChanged() { rowMenu.withdraw() }
    }

    RowContextMenu { id: rowMenu; objectName: "rowMenu" }

    // The rows are changed in place: every kind of change may have taken the menu's item away.
    Connections {
        target: list.model
        ignoreUnknownSignals: true
        function onRowsRemoved() { Qt.callLater(page.closeMenuOfLeftRow) }
        function onRowsInserted() { Qt.callLater(page.closeMenuOfLeftRow) }
        function onRowsMoved() { Qt.callLater(page.closeMenuOfLeftRow) }
        function onDataChanged() { Qt.callLater(page.closeMenuOfLeftRow) }
        function onModelReset() { Qt.callLater(page.closeMenuOfLeftRow) }
        function onLayoutChanged() { Qt.callLater(page.closeMenuOfLeftRow) }
    }

    // The column drops the empty state's cell, or takes it back, only once laid out again: a change
    // of the list's count does not always get it laid out anew.
    onListEmptyChanged: Qt.callLater(() => table.ensurePolished())

    RowLayout {
        anchors.fill: parent
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 14

            Loader {
                objectName: "ListStatus"
                active: page.showsStatistics
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: 104
                Layout.minimumHeight: 104
                Layout.maximumHeight: 104
                sourceComponent: Component { ListStatus {} }
            }
            ColumnLayout {
                id: table
                objectName: "ContentTable"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                Rectangle {
                    objectName: "tableHeader"
                    color: Theme.tableHeader
                    Layout.fillWidth: true
                    Layout.preferredHeight: 35
                    Layout.minimumHeight: 35
                    Layout.maximumHeight: 35

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 8

                        PushButton {
                            objectName: "sortByName"
                            text: qsTr("名称")
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: 35
                            onClicked: MainWindow.sort_index = 0
                        }
                        PushButton {
                            objectName: "sortBySize"
                            text: qsTr("逻辑大小")
                            Layout.preferredWidth: 105
                            Layout.minimumWidth: 105
                            Layout.maximumWidth: 105
                            Layout.fillHeight: true
                            Layout.minimumHeight: 35
                            onClicked: MainWindow.sort_index = MainWindow.sort_index === SortOrder.SizeDescending
                                                   ? SortOrder.SizeAscending : SortOrder.SizeDescending
                        }
                        PushButton {
                            objectName: "sortByTime"
                            text: qsTr("游玩 / 修改时间")
                            Layout.preferredWidth: 140
                            Layout.minimumWidth: 140
                            Layout.maximumWidth: 140
                            Layout.fillHeight: true
                            Layout.minimumHeight: 35
                            onClicked: MainWindow.sort_index = MainWindow.sort_index === SortOrder.TimeDescending
                                                   ? SortOrder.TimeAscending : SortOrder.TimeDescending
                        }
                    }
                }
                ListView {
                    id: list
                    objectName: "contentList"
                    Accessible.role: Accessible.List
                    // Read by the page's title, as the heading above it shows it.
                    Accessible.name: PageTitles.titleOf(MainWindow.current_page)
                    model: MainWindow.item_rows
                    clip: true
                    cacheBuffer: 0
                    // The list has no highlight and picks by id, not by the view's current row: rows
                    // replaced in place must not set a highlight moving towards a new current row.
                    highlightFollowsCurrentItem: false
                    // No current row either: the list itself holds the keyboard focus, which a current row
                    // would take from it.
                    currentIndex: -1
                    boundsBehavior: Flickable.StopAtBounds
                    // The list is one stop of the Tab order. Its arrow keys go up to the window's key
                    // handler, which moves the chosen item; the keys below choose by whole pages and ends.
                    activeFocusOnTab: true
                    keyNavigationEnabled: false
                    Keys.onPressed: (event) => {
                        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
                            return
                        const at = page.targetRow()
                        switch (event.key) {
                        case Qt.Key_Home:
                            page.chooseRow(0)
                            break
                        case Qt.Key_End:
                            page.chooseRow(list.count - 1)
                            break
                        case Qt.Key_PageUp:
                            page.chooseRow(at < 0 ? 0 : at - page.rowsPerPage())
                            break
                        case Qt.Key_PageDown:
                            page.chooseRow(at < 0 ? 0 : at + page.rowsPerPage())
                            break
                        case Qt.Key_Space:
                            if (at >= 0)
                                MainWindow.toggle_checked(MainWindow.target_item_id)
                            break
                        default:
                            return
                        }
                        event.accepted = true
                    }
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 50
                    Layout.minimumWidth: 50
                    // Rows narrower than their layout allows scroll sideways instead of squeezing their cells.
                    // The rows end where the vertical bar begins while it shows, also once scrolled to
                    // their right end.
                    // Rows are 74 px high, so the rows overflow the list by their count alone.
                    readonly property bool overflows: count * page.rowHeight > height
                    readonly property real barReserve: overflows ? verticalBar.width : 0
                    readonly property real rowWidth: count === 0 ? width : Math.max(width - barReserve, rowsMinimumWidth)
                    contentWidth: count === 0 ? width : rowWidth + barReserve
                    flickableDirection: Flickable.AutoFlickDirection
                    ScrollBar.vertical: ScrollBar {
                        id: verticalBar
                        objectName: "contentListVerticalBar"
                        // Shown whenever there are more rows than fit, so the user sees there is more.
                        policy: list.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }
                    ScrollBar.horizontal: ScrollBar {
                        objectName: "contentListHorizontalBar"
                        policy: list.rowWidth > list.width - list.barReserve ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }

                    // The list's focus mark: a frame around the rows while the keys act on the list.
                    Rectangle {
                        objectName: "contentListFocusFrame"
                        parent: list
                        anchors.fill: parent
                        z: 2
                        visible: list.activeFocus
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.focusFrame
                    }

                    // A notch of a mouse wheel moves the rows at once by the system's number of lines, as far
                    // as the toolkit's own wheel step takes them, instead of gliding there from the next
                    // animation tick. A touchpad's distances and sideways turns stay with the list view.
                    MouseArea {
                        parent: list
                        anchors.fill: parent
                        acceptedButtons: Qt.NoButton
                        onWheel: (wheel) => {
                            if (wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0 || wheel.angleDelta.x !== 0
                                    || wheel.angleDelta.y === 0 || wheel.modifiers !== Qt.NoModifier) {
                                wheel.accepted = false
                                return
                            }
                            list.scrollByLines(-wheel.angleDelta.y / 120 * Qt.styleHints.wheelScrollLines)
                        }
                    }
                    // The height of a line the list view's own wheel step counts in.
                    readonly property real wheelLine: 24

                    function scrollByLines(lines) {
                        const top = list.originY
                        const bottom = Math.max(top, list.originY + list.contentHeight - list.height)
                        const to = Math.max(top, Math.min(bottom, list.contentY + lines * list.wheelLine))
                        list.cancelFlick()
                        if (to === list.contentY)
                            return
                        list.contentY = to
                        // The bar shows while the rows move, as it does while the list view glides.
                        verticalBar.active = true
                        wheelMoveEnd.restart()
                    }
                    Timer {
                        id: wheelMoveEnd
                        interval: 300
                        onTriggered: verticalBar.active = verticalBar.hovered || verticalBar.pressed
                    }

                    // The widest minimum among the rows that exist; rows come and go as the list scrolls.
                    property real rowsMinimumWidth: 0

                    function measureRows() {
                        let widest = 0
                        const children = list.contentItem.children
                        for (let i = 0; i < children.length; ++i) {
                            const child = children[i]
                            if (child.visible && child.minimumWidth !== undefined)
                                widest = Math.max(widest, child.minimumWidth)
                        }
                        list.rowsMinimumWidth = widest
                    }

                    delegate: ContentRow {
                        width: list.rowWidth
                        Component.onCompleted: Qt.callLater(list.measureRows)
                        Component.onDestruction: Qt.callLater(list.measureRows)
                        onMinimumWidthChanged: Qt.callLater(list.measureRows)
                        onVisibleChanged: Qt.callLater(list.measureRows)
                        onMenuRequested: (itemId, sceneX, sceneY) => {
                            const at = page.mapFromItem(null, sceneX, sceneY)
                            rowMenu.parent = page
                            rowMenu.openFor(itemId, at.x, at.y)
                        }
                    }
                }
                Loader {
                    objectName: "EmptyState"
                    active: page.listEmpty
                    visible: active
                    Layout.fillWidth: true
                    Layout.preferredHeight: 120
                    Layout.minimumHeight: 120
                    Layout.maximumHeight: 120
                    sourceComponent: Component { EmptyState {} }
                }
            }
        }
        Loader {
            id: panelHost
            objectName: "DetailPanel"
            active: MainWindow.target_item_id !== ""
            visible: active
            Layout.fillHeight: true
            Layout.preferredWidth: 330
            Layout.minimumWidth: 330
            Layout.maximumWidth: 330
            sourceComponent: Component { DetailPanel {} }
        }
    }

    // A press anywhere on the page gives the frame the keyboard focus, as a press on an empty place
    // of the window does, and then goes on to what lies below.
    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => {
            page.focusFrame()
            mouse.accepted = false
        }
    }
}
