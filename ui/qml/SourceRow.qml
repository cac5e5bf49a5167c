import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// One configured source on the settings page: its kind and path, and "移除", which hands the path as
// shown to the application. Disabled while a task runs.
Rectangle {
    id: row
    objectName: "sourceRow"

    required property var model
    required property int index

    // Read in the order the rows stand in, whatever order the list made them in.
    ReadingOrder.index: index

    height: 49
    color: Theme.settingsRow

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        MutedText {
            objectName: "sourceRowLabel"
            Layout.fillWidth: true
            Layout.preferredHeight: 33
            verticalAlignment: Text.AlignVCenter
            text: row.model.kind + "  ·  " + row.model.path
        }
        PushButton {
            objectName: "sourceRowRemove"
            Layout.minimumWidth: 32
            Layout.preferredHeight: 33
            text: qsTr("移除")
            enabled: !MainWindow.busy
            onClicked: MainWindow.remove_source(row.model.path)
        }
    }
}
