import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The chosen item beside the list: its name, facts and picture, favourite and tags, the file
// operations on it alone, and its launcher state and actions. The controls come first: the facts take
// the height the controls leave, at least 50 pixels, and scroll inside themselves. Below that the
// buttons, fields and rows give up height in equal shares down to the least a button needs (32);
// texts keep theirs. Only a panel lower than all of that scrolls as one. A wheel step moves the facts
// (over them) or the panel by lines of the facts text.
Rectangle {
    id: panel

    // The least height worth showing: the header and the first lines of the facts. The rest is
    // reached by scrolling.
    readonly property real minimumHeight: 14 + header.Layout.minimumHeight + 10 + 50 + 14

    // Moves `area` by `pixels` within its content (negative: up); whether it moved.
    function scrollArea(area, pixels) {
        const bottom = Math.max(0, area.contentHeight - area.height)
        const y = Math.min(bottom, Math.max(0, area.contentY + pixels))
        if (y === area.contentY)
            return false
        area.contentY = y
        return true
    }

    radius: 7
    color: Theme.detailPanel

    FontMetrics {
        id: factsMetrics
        font: factsText.font
    }

    Flickable {
        id: scroller
        objectName: "detailScroller"
        anchors.fill: parent
        clip: true
        // Scrolled by the wheel, the bar and the keyboard focus only: a drag on the panel selects
        // nothing and moves nothing.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        // The children run past the panel's edge: the panel scrolls, down to the padding below them.
        // While they end inside it the bottom padding gives way first, and there is nothing to scroll.
        readonly property bool overflows: column.y + column.height > height
        contentHeight: overflows ? column.height + 28 : height
        ScrollBar.vertical: ScrollBar {
            objectName: "detailScrollBar"
            Accessible.ignored: true
            policy: scroller.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            x: 14
            y: 14
            width: 302
            // The least height a button, field or two-item row is given before the panel scrolls.
            readonly property real leastControlHeight: 32
            // The children's least heights and the spacing between them.
            readonly property real leastHeight: {
                let sum = 0
                let shown = 0
                for (let i = 0; i < children.length; ++i) {
                    const child = children[i]
                    if (!child.visible)
                        continue
                    sum += child.Layout.minimumHeight
                    ++shown
                }
                return sum + spacing * Math.max(0, shown - 1)
            }
            // The panel's height, the facts taking what the controls leave and the controls then
            // shrinking; a panel lower than every child at its least runs past its edge and scrolls.
            height: Math.max(scroller.height - 28, leastHeight)
            spacing: 10

            RowLayout {
                id: header
                objectName: "header_row"
                spacing: 0
                Layout.preferredWidth: 302
                Layout.minimumHeight: Math.max(48, titleText.implicitHeight)
                Layout.maximumHeight: Math.max(48, titleText.implicitHeight)

                Rectangle {
                    objectName: "icon_box"
                    color: Theme.detailIconBox
                    radius: 5
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    Layout.alignment: Qt.AlignTop

                    Image {
                        objectName: "DetailIcon"
                        visible: MainWindow.detail_has_image
                        anchors.fill: parent
                        source: MainWindow.detail_has_image ? MainWindow.detail_image : ""
                        fillMode: Image.PreserveAspectFit
                    }
                    PlainText {
                        objectName: "DetailBadge"
                        visible: !MainWindow.detail_has_image
                        anchors.fill: parent
                        text: "▦"
                        // A picture, not a word: assistive technology passes over it.
                        Accessible.ignored: true
                        font.pixelSize: 27
                        color: Theme.detailBadgeGlyph
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                PlainText {
                    id: titleText
                    objectName: "title_text"
                    text: MainWindow.detail_title
                    font.pixelSize: 17
                    font.weight: 600
                    color: Theme.detailTitle
                    // A name without spaces breaks anywhere rather than running under the close button.
                    wrapMode: Text.Wrap
                    Layout.preferredWidth: 220
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                PushButton {
                    objectName: "close_button"
                    text: "×"
                    // The sign says nothing to a screen reader: it reads what the button does.
                    Accessible.name: qsTr("关闭")
                    onClicked: MainWindow.target_item_id = ""
                    Layout.preferredWidth: 34
                    Layout.minimumWidth: 34
                    Layout.maximumWidth: 34
                    Layout.fillHeight: true
                }
            }
            Flickable {
                id: factsView
                objectName: "details_view"
                Layout.preferredWidth: 302
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                // The controls are served first: the facts ask for no more than their least height
                // and take whatever the panel has left.
                Layout.preferredHeight: 50
                clip: true
                interactive: false
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: factsText.implicitHeight
                // Shorter facts (another item's) or a taller area never leave the view past the text.
                function keepInBounds() {
                    factsView.contentY = Math.max(0, Math.min(factsView.contentY, factsView.contentHeight - factsView.height))
                }
                onContentHeightChanged: keepInBounds()
                onHeightChanged: keepInBounds()
                ScrollBar.vertical: ScrollBar {
                    id: factsBar
                    objectName: "factsScrollBar"
                    Accessible.ignored: true
                    policy: factsView.contentHeight > factsView.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                PlainText {
                    id: factsText
                    objectName: "details_text"
                    // The lines end where the bar stands when it shows (a width that followed the bar
                    // would feed back into itself through the text's height).
                    width: factsView.width - factsBar.width
                    text: MainWindow.detail_text
                    font.pixelSize: 12
                    color: Theme.detailText
                    wrapMode: Text.Wrap
                }
            }
            RowLayout {
                objectName: "location_row"
                spacing: 0
                Layout.preferredWidth: 302
                Layout.minimumHeight: column.leastControlHeight
                // No taller than its buttons: only the facts grow.
                Layout.maximumHeight: implicitHeight
                PushButton { objectName: "reveal_button"; text: qsTr("定位目录"); onClicked: MainWindow.show_in_explorer(); Layout.fillWidth: true; Layout.fillHeight: true }
                PushButton { objectName: "copy_path_button"; text: qsTr("复制路径"); onClicked: MainWindow.copy_path(); Layout.fillWidth: true; Layout.fillHeight: true }
            }
            RowLayout {
                objectName: "favorite_row"
                spacing: 0
                Layout.preferredWidth: 302
                Layout.minimumHeight: column.leastControlHeight
                Layout.maximumHeight: implicitHeight
                TickBox {
                    objectName: "favorite_check"
                    text: qsTr("收藏")
                    checked: MainWindow.detail_favorite
                    onToggled: {
                        MainWindow.detail_favorite = checked
                        checked = Qt.binding(() => MainWindow.detail_favorite)
                        MainWindow.save_annotations()
                    }
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                PushButton {
                    objectName: "save_tags_button"
                    text: qsTr("保存标签")
                    onClicked: MainWindow.save_annotations()
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
            EditField {
                objectName: "tags_field"
                placeholderText: qsTr("标签以逗号分隔")
                text: MainWindow.detail_tags_text
                onTextEdited: MainWindow.detail_tags_text = text
                Layout.preferredWidth: 302
                Layout.minimumHeight: column.leastControlHeight
                Layout.maximumHeight: implicitHeight
                Layout.fillHeight: true
            }
            RowLayout {
                objectName: "operation_row"
                spacing: 0
                Layout.preferredWidth: 302
                Layout.minimumHeight: column.leastControlHeight
                // No taller than its buttons: only the facts grow.
                Layout.maximumHeight: implicitHeight
                PushButton {
                    objectName: "backup_button"
                    text: qsTr("备份此项…")
                    enabled: !MainWindow.busy
                    onClicked: MainWindow.open_operation_dialog(OperationAction.Backup, true)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                PushButton {
                    objectName: "recycle_button"
                    text: qsTr("回收此项…")
                    enabled: !MainWindow.busy
                    onClicked: MainWindow.open_operation_dialog(OperationAction.Recycle, true)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
            LinkedComboBox {
                objectName: "launcher_combo"
                windowProperty: "selected_launcher_index"
                model: MainWindow.launcher_options
                Layout.preferredWidth: 302
                Layout.minimumHeight: column.leastControlHeight
                Layout.maximumHeight: implicitHeight
                Layout.fillHeight: true
            }
            PlainText {
                objectName: "launcher_status_line"
                text: MainWindow.launcher_status_title
                font.pixelSize: Theme.baseFontSize
                font.weight: 600
                color: Theme.launcherStatus
                Layout.preferredWidth: 302
                Layout.minimumHeight: implicitHeight
            }
            MutedText {
                objectName: "launcher_hint_line"
                text: MainWindow.launcher_status_text
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                Layout.preferredWidth: 302
                Layout.minimumHeight: implicitHeight
            }
            // The two launch buttons share one row, so that every control fits the default window.
            RowLayout {
                objectName: "launch_row"
                spacing: 0
                Layout.preferredWidth: 302
                Layout.minimumHeight: column.leastControlHeight
                Layout.maximumHeight: implicitHeight
                PushButton {
                    objectName: "run_script_button"
                    text: qsTr("启动关联脚本")
                    enabled: MainWindow.can_run_linked_script && !MainWindow.busy
                    onClicked: MainWindow.run_linked_script()
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                PushButton {
                    objectName: "open_launcher_button"
                    text: qsTr("打开所选启动器")
                    enabled: MainWindow.can_open_launcher
                    onClicked: MainWindow.open_launcher()
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
            RowLayout {
                objectName: "binding_row"
                spacing: 0
                Layout.preferredWidth: 302
                Layout.minimumHeight: column.leastControlHeight
                // No taller than its buttons: only the facts grow.
                Layout.maximumHeight: implicitHeight
                PushButton { objectName: "bind_button"; text: qsTr("设置关联"); onClicked: MainWindow.open_binding_dialog(); Layout.fillWidth: true; Layout.fillHeight: true }
                PushButton {
                    objectName: "copy_target_button"
                    text: qsTr("复制目标 ID")
                    enabled: MainWindow.binding_target_text !== ""
                    onClicked: MainWindow.copy_target_id()
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }

    // A wheel step moves the facts when it is turned over them and they can still move that way, else
    // the panel; by the system's number of lines, or by a touchpad's own distance in pixels. Presses go
    // through to the controls beneath.
    MouseArea {
        id: wheelArea
        objectName: "detailWheelArea"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const pixels = wheel.pixelDelta.y !== 0
                    ? -wheel.pixelDelta.y
                    : -wheel.angleDelta.y / 120 * Qt.styleHints.wheelScrollLines * factsMetrics.height
            const overFacts = factsView.contains(factsView.mapFromItem(wheelArea, wheel.x, wheel.y))
            if (!(overFacts && panel.scrollArea(factsView, pixels)))
                panel.scrollArea(scroller, pixels)
        }
    }
}
