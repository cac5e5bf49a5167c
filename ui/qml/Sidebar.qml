import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The left panel: brand line, product header, the list of the thirteen pages and the tagline.
Rectangle {
    id: sidebar

    // Entry k is the title of page k; rebuilt when the language changes.
    readonly property var pageModel: [
        qsTr("总览"), qsTr("游戏版本 / 实例"), qsTr("全部存档"), qsTr("全部资源包"), qsTr("全部模组"),
        qsTr("全部光影包"), qsTr("空间分析"), qsTr("清理与备份"), qsTr("设置"), qsTr("全部数据包"),
        qsTr("收藏"), qsTr("最近打开"), qsTr("重复文件候选")
    ]

    color: Theme.sidebar

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        PlainText {
            objectName: "brandText"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Layout.minimumHeight: 28
            Layout.maximumHeight: 28
            text: "MINECRAFT"
            font.pixelSize: Theme.brandFontSize
            font.weight: 700
            color: Theme.brand
        }
        MutedText {
            objectName: "sidebarHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            Layout.minimumHeight: 32
            Layout.maximumHeight: 32
            font.pixelSize: Theme.sidebarHeaderFontSize
            text: qsTr("LARKSPAN   /   本地索引")
        }
        ListView {
            id: navigation
            objectName: "navigationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.pageModel
            delegate: NavItem {}
            Accessible.role: Accessible.List
            // Nothing on screen names the list of pages: assistive technology reads it by what it holds.
            Accessible.name: qsTr("页面")
            // In a low window the last pages are below the list's end: the bar says so.
            ScrollBar.vertical: ScrollBar {
                policy: navigation.contentHeight > navigation.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            // A stop of the Tab order: the keyboard's entry starts on the page shown, Up and Down move it
            // (the page shown stays until Enter or Space chooses the entry, as a click does). Up and Down
            // never leave the list, also at its ends, so they do not reach the content list's keys. The
            // list has a keyboard entry only while it has the focus.
            activeFocusOnTab: true
            currentIndex: -1
            onActiveFocusChanged: navigation.currentIndex = activeFocus ? MainWindow.current_page : -1
            Keys.onUpPressed: navigation.decrementCurrentIndex()
            Keys.onDownPressed: navigation.incrementCurrentIndex()
            Keys.onReturnPressed: navigation.chooseCurrent()
            Keys.onEnterPressed: navigation.chooseCurrent()
            Keys.onSpacePressed: navigation.chooseCurrent()

            function chooseCurrent() {
                const entry = navigation.currentItem as NavItem
                if (entry !== null)
                    entry.choose()
            }
        }
        MutedText {
            objectName: "sidebarFooter"
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            Layout.minimumHeight: 22
            Layout.maximumHeight: 22
            font.pixelSize: Theme.sidebarFooterFontSize
            // A tagline longer than the column (English) is set smaller rather than cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            text: qsTr("空间与内容管理")
        }
    }
}
