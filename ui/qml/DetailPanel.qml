import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The chosen item beside the list: its name, facts and picture, favourite and tags, the file
// operations on it alone, and its launcher state and actions. The facts take the height the controls
// leave; when the panel is too low for the controls and the whole facts text, the panel scrolls as
// one, a wheel step moving it by lines of the facts text.
Rectangle {
    id: panel

    // The least height worth showing: the header and the first lines of the facts. The rest is
    // reached by scrolling.
    readonly property real minimumHeight: 14 + header.Layout.minimumHeight + 10 + 50 + 14

    // Moves the panel by `lines` lines of the facts text (negative: up), within its content.
    function scrollByLines(lines) {
        scrollByPixels(lines * factsMetrics.height)
    }

    function scrollByPixels(pixels) {
        const bottom = Math.max(0, scroller.contentHeight - scroller.height)
        scroller.contentY = Math.min(bottom, Math.max(0, scroller.contentY + pixels))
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
        // Scrolled by the wheel and the bar only: a drag on the panel selects nothing and moves nothing.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.height + 28
        ScrollBar.vertical: ScrollBar {
            objectName: "detailScrollBar"
            Accessible.ignored: true
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            x: 14
            y: 14
            width: 302
            // The panel's height when everything fits, the facts taking what the controls leave; else the
            // height of everything, facts whole.
            height: Math.max(scroller.height - 28, implicitHeight)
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
            Item {
                objectName: "details_view"
                Layout.preferredWidth: 302
                Layout.fillHeight: true
                Layout.minimumHeight: Math.max(50, factsText.implicitHeight)
                Layout.preferredHeight: Math.max(50, factsText.implicitHeight)

                PlainText {
                    id: factsText
                    objectName: "details_text"
                    width: parent.width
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
                PushButton { objectName: "reveal_button"; text: qsTr("定位目录"); onClicked: MainWindow.show_in_explorer(); Layout.fillWidth: true }
                PushButton { objectName: "copy_path_button"; text: qsTr("复制路径"); onClicked: MainWindow.copy_path(); Layout.fillWidth: true }
            }
            RowLayout {
                objectName: "favorite_row"
                spacing: 0
                Layout.preferredWidth: 302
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
                }
                PushButton {
                    objectName: "save_tags_button"
                    text: qsTr("保存标签")
                    onClicked: MainWindow.save_annotations()
                    Layout.fillWidth: true
                }
            }
            EditField {
                objectName: "tags_field"
                placeholderText: qsTr("标签以逗号分隔")
                text: MainWindow.detail_tags_text
                onTextEdited: MainWindow.detail_tags_text = text
                Layout.preferredWidth: 302
            }
            RowLayout {
                objectName: "operation_row"
                spacing: 0
                Layout.preferredWidth: 302
                PushButton {
                    objectName: "backup_button"
                    text: qsTr("备份此项…")
                    enabled: !MainWindow.busy
                    onClicked: MainWindow.open_operation_dialog(OperationAction.Backup, true)
                    Layout.fillWidth: true
                }
                PushButton {
                    objectName: "recycle_button"
                    text: qsTr("回收此项…")
                    enabled: !MainWindow.busy
                    onClicked: MainWindow.open_operation_dialog(OperationAction.Recycle, true)
                    Layout.fillWidth: true
                }
            }
            LinkedComboBox {
                objectName: "launcher_combo"
                windowProperty: "selected_launcher_index"
                model: MainWindow.launcher_options
                Layout.preferredWidth: 302
            }
            PlainText {
                objectName: "launcher_status_line"
                text: MainWindow.launcher_status_title
                font.pixelSize: Theme.baseFontSize
                font.weight: 600
                color: Theme.launcherStatus
                Layout.preferredWidth: 302
            }
            MutedText {
                objectName: "launcher_hint_line"
                text: MainWindow.launcher_status_text
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                Layout.preferredWidth: 302
            }
            PushButton {
                objectName: "run_script_button"
                text: qsTr("启动关联脚本")
                enabled: MainWindow.can_run_linked_script && !MainWindow.busy
                onClicked: MainWindow.run_linked_script()
                Layout.preferredWidth: 302
            }
            PushButton {
                objectName: "open_launcher_button"
                text: qsTr("打开所选启动器")
                enabled: MainWindow.can_open_launcher
                onClicked: MainWindow.open_launcher()
                Layout.preferredWidth: 302
            }
            RowLayout {
                objectName: "binding_row"
                spacing: 0
                Layout.preferredWidth: 302
                PushButton { objectName: "bind_button"; text: qsTr("设置关联"); onClicked: MainWindow.open_binding_dialog(); Layout.fillWidth: true }
                PushButton {
                    objectName: "copy_target_button"
                    text: qsTr("复制目标 ID")
                    enabled: MainWindow.binding_target_text !== ""
                    onClicked: MainWindow.copy_target_id()
                    Layout.fillWidth: true
                }
            }
        }
    }

    // A wheel step over the panel moves it by the system's number of lines; a touchpad's own
    // distance moves it by that many pixels. Presses go through to the controls beneath.
    MouseArea {
        objectName: "detailWheelArea"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            if (wheel.pixelDelta.y !== 0)
                panel.scrollByPixels(-wheel.pixelDelta.y)
            else
                panel.scrollByLines(-wheel.angleDelta.y / 120 * Qt.styleHints.wheelScrollLines)
        }
    }
}
