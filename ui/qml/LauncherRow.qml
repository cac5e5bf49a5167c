import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// One launcher installation on the settings page: kind (with the default mark) and executable, and
// its "编辑" and "移除" buttons, which hand the installation's id to the application.
Rectangle {
    id: row
    objectName: "launcherRow"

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
            objectName: "launcherRowLabel"
            Layout.fillWidth: true
            Layout.preferredHeight: 33
            verticalAlignment: Text.AlignVCenter
            text: row.model.label + "  ·  " + row.model.path
        }
        PushButton {
            objectName: "launcherRowEdit"
            Layout.minimumWidth: 32
            Layout.preferredHeight: 33
            text: qsTr("编辑")
            onClicked: MainWindow.edit_launcher(row.model.id)
        }
        PushButton {
            objectName: "launcherRowRemove"
            Layout.minimumWidth: 32
            Layout.preferredHeight: 33
            text: qsTr("移除")
            onClicked: MainWindow.remove_launcher(row.model.id)
        }
    }
}
