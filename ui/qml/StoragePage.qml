import QtQuick
import QtQuick.Controls
import Larkspan

// The storage analysis page: source choice and the analysis buttons, status and location lines, the
// tree map with the selection's details, its buttons and the tile list on the left, the category
// breakdown, suggestions and the duplicate search on the right, and a hint at the foot.
//
// The boxes are computed in bindings: every element first gets its minimum, the spare height of the
// left column goes 3 : 1 to the tree map and the tile list, that of the right column to the
// suggestions. The content is as wide as the visible area, also while the vertical bar shows.
//
// Assistive technology sees the elements as their kinds show them. Where Qt Quick falls short, the page
// fills in: the tile list names its list role, and the scroll bars and the hidden measuring text stay
// out of sight.
Item {
    id: page
    objectName: "storagePage"

    readonly property int buttonHeight: 32
    readonly property real topRowHeight: Math.max(sourceChoice.implicitHeight, reanalyzeButton.implicitHeight,
                                                  upButton.implicitHeight, 32)
    readonly property real selectionButtonsHeight: Math.max(revealButton.implicitHeight,
                                                            viewInListButton.implicitHeight, 32)
    readonly property real leftMinimum: 170 + 60 + selectionButtonsHeight + 95 + 18
    readonly property int categoryCount: categoryRepeater.count
    readonly property real categoriesHeight: categoryCount > 0 ? categoryCount * 38 + (categoryCount - 1) * 8 : 0
    readonly property real duplicatesHeight: Math.max(duplicatesButton.implicitHeight, 32)
    readonly property real rightMinimum: categoryCount * 38 + heading.implicitHeight + 50 + duplicatesHeight
                                         + 8 * (categoryCount + 2)
    readonly property real mainMinimum: Math.max(leftMinimum, rightMinimum)
    readonly property real linesHeight: statusLine.implicitHeight + locationLine.implicitHeight + hint.implicitHeight
    // Whether the page scrolls is decided with the hint wrapped at the page's full width: the width the
    // bar then takes cannot feed back into that decision.
    readonly property real contentMinimum: topRowHeight + statusLine.implicitHeight + locationLine.implicitHeight
                                           + hintProbe.implicitHeight + mainMinimum + 28

    MutedText {
        id: hintProbe
        visible: false
        // A measuring aid, not part of the page.
        Accessible.ignored: true
        width: Math.max(page.width, 50)
        font.pixelSize: 11
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: hint.text
    }

    Flickable {
        id: scroller
        objectName: "storageScroller"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: column.width
        contentHeight: column.height
        ScrollBar.vertical: ScrollBar {
            id: pageBar
            Accessible.ignored: true
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Item {
            id: column
            objectName: "storageColumn"
            width: Math.max(scroller.width - (pageBar.policy === ScrollBar.AlwaysOn ? pageBar.width : 0), 50)
            height: Math.max(scroller.height, 550, page.contentMinimum)

            // Top row
            LinkedComboBox {
                id: sourceChoice
                objectName: "sourceChoice"
                windowProperty: "space_root_index"
                model: MainWindow.space_root_options
                x: 0
                width: Math.max(column.width - reanalyzeButton.width - upButton.width, 160)
                height: page.topRowHeight
                implicitHeight: 32
            }
            PushButton {
                id: reanalyzeButton
                objectName: "reanalyzeButton"
                text: qsTr("重新分析")
                x: sourceChoice.width
                height: page.topRowHeight
                implicitHeight: 32
                enabled: !MainWindow.busy
                onClicked: MainWindow.reanalyze_space()
            }
            PushButton {
                id: upButton
                objectName: "upButton"
                text: qsTr("上一级")
                x: sourceChoice.width + reanalyzeButton.width
                height: page.topRowHeight
                implicitHeight: 32
                enabled: MainWindow.space_can_go_up
                onClicked: MainWindow.space_tile_action(-1, TileAction.Up)
            }

            MutedText {
                id: statusLine
                objectName: "statusLine"
                y: page.topRowHeight + 7
                width: column.width
                text: MainWindow.space_status_text
            }
            MutedText {
                id: locationLine
                objectName: "locationLine"
                y: statusLine.y + statusLine.implicitHeight + 7
                width: column.width
                text: MainWindow.space_location_text
            }

            // Main row
            Item {
                id: mainRow
                objectName: "mainRow"
                y: locationLine.y + locationLine.implicitHeight + 7
                width: column.width
                height: column.height - page.topRowHeight - page.linesHeight - 28

                Item {
                    id: leftColumn
                    objectName: "leftColumn"
                    width: Math.max(mainRow.width - 262, 50)
                    height: mainRow.height

                    readonly property real spare: Math.max(height - page.leftMinimum, 0)

                    Rectangle {
                        id: treeMap
                        objectName: "treeMap"
                        width: leftColumn.width
                        height: 170 + leftColumn.spare * 3 / 4
                        color: ThemeGlobal.light ? "#FFFFFF" : "#171F2A"

                        Repeater {
                            objectName: "tileRepeater"
                            model: MainWindow.space_tiles
                            delegate: TreeMapTile {
                                areaWidth: treeMap.width
                                areaHeight: treeMap.height
                            }
                        }
                    }
                    MutedText {
                        id: details
                        objectName: "selectionDetails"
                        y: treeMap.height + 6
                        width: leftColumn.width
                        height: 60
                        wrapMode: Text.WordWrap
                        text: MainWindow.space_selection_text
                    }
                    PushButton {
                        id: revealButton
                        objectName: "revealButton"
                        text: qsTr("打开选中位置")
                        y: details.y + 66
                        height: page.selectionButtonsHeight
                        implicitHeight: 32
                        enabled: MainWindow.space_selection_has_path
                        onClicked: MainWindow.space_tile_action(MainWindow.space_selected_tile, TileAction.Reveal)
                    }
                    PushButton {
                        id: viewInListButton
                        objectName: "viewInListButton"
                        text: qsTr("在内容列表查看")
                        x: revealButton.width
                        y: revealButton.y
                        height: page.selectionButtonsHeight
                        implicitHeight: 32
                        enabled: MainWindow.space_selection_has_item
                        onClicked: MainWindow.space_tile_action(MainWindow.space_selected_tile, TileAction.ViewInList)
                    }
                    ListView {
                        id: tileList
                        objectName: "tileList"
                        // Quick's list view does not name its own role. The list is read by the page's
                        // title, as the heading above the page shows it.
                        Accessible.role: Accessible.List
                        Accessible.name: PageTitles.titleOf(Page.Storage)
                        y: revealButton.y + page.selectionButtonsHeight + 6
                        width: leftColumn.width
                        height: 95 + leftColumn.spare / 4
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: MainWindow.space_tiles
                        delegate: TileListRow {
                            width: tileList.width
                        }
                        ScrollBar.vertical: ScrollBar {
                            Accessible.ignored: true
                            policy: tileList.contentHeight > tileList.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                        }
                    }
                }

                Item {
                    id: rightColumn
                    objectName: "rightColumn"
                    x: leftColumn.width + 12
                    width: 250
                    height: mainRow.height

                    Column {
                        id: categories
                        spacing: 8
                        Repeater {
                            id: categoryRepeater
                            model: MainWindow.space_categories
                            delegate: StorageCategoryRow {}
                        }
                    }
                    MutedText {
                        id: heading
                        objectName: "suggestionsHeading"
                        y: page.categoriesHeight + (page.categoryCount > 0 ? 8 : 0)
                        width: 250
                        font.weight: 600
                        text: qsTr("空间建议")
                    }
                    Flickable {
                        id: suggestions
                        objectName: "suggestionsArea"
                        y: heading.y + heading.implicitHeight + 8
                        width: 250
                        height: Math.max(rightColumn.height - y - 8 - page.duplicatesHeight, 50)
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        contentWidth: 250
                        contentHeight: Math.max(suggestionsText.implicitHeight, height)
                        ScrollBar.vertical: ScrollBar {
                            id: suggestionsBar
                            Accessible.ignored: true
                            policy: suggestionsText.implicitHeight > suggestions.height ? ScrollBar.AlwaysOn
                                                                                        : ScrollBar.AlwaysOff
                        }

                        PlainText {
                            id: suggestionsText
                            objectName: "suggestionsText"
                            // The lines end where the bar stands when it shows (a width that followed
                            // the bar would feed back into itself through the text's height).
                            width: 250 - suggestionsBar.width
                            wrapMode: Text.WordWrap
                            verticalAlignment: Text.AlignTop
                            font.pixelSize: Theme.baseFontSize
                            color: Theme.mutedText
                            text: MainWindow.space_suggestions_text
                        }
                    }
                    PushButton {
                        id: duplicatesButton
                        objectName: "duplicatesButton"
                        text: qsTr("检测重复候选")
                        y: suggestions.y + suggestions.height + 8
                        width: Math.max(implicitWidth, 250)
                        height: page.duplicatesHeight
                        implicitHeight: 32
                        enabled: !MainWindow.busy
                        onClicked: {
                            MainWindow.current_page = Page.Duplicates
                            MainWindow.page_selected(Page.Duplicates)
                            MainWindow.find_duplicates()
                        }
                    }
                }
            }

            MutedText {
                id: hint
                objectName: "hintLine"
                y: mainRow.y + mainRow.height + 7
                width: column.width
                font.pixelSize: 11
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: qsTr("共享目录只计一次；逻辑字节不是磁盘分配大小。文件夹双击钻取，小矩形合并显示。")
            }
        }
    }
}
