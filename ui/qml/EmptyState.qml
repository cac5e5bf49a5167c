import QtQuick
import Larkspan

// Why the list is empty: no source yet, the index is being built, or the filters match nothing.
Item {
    id: empty

    // The model's row count is no property: it is read again whenever the model or its rows change.
    property int sourceCount: 0
    readonly property bool hasSource: sourceCount > 0

    function recount() {
        empty.sourceCount = MainWindow.source_rows ? MainWindow.source_rows.rowCount() : 0
    }

    Component.onCompleted: recount()

    Connections {
        target: MainWindow
        function onSource_rows_changed() { empty.recount() }
    }
    Connections {
        target: MainWindow.source_rows
        ignoreUnknownSignals: true
        function onRowsInserted() { empty.recount() }
        function onRowsRemoved() { empty.recount() }
        function onModelReset() { empty.recount() }
    }

    height: 120

    PlainText {
        objectName: "emptyMessage"
        anchors.centerIn: parent
        text: !empty.hasSource
              ? qsTr("尚未添加目录\n在设置中添加 Minecraft 根目录或自定义游戏目录")
              : MainWindow.busy ? qsTr("正在发现目录与读取元信息…")
                         : qsTr("没有匹配结果\n可修改搜索条件或刷新；诊断信息在设置中查看")
        color: Theme.emptyStateText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
