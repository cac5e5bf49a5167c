import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One launcher installation on the settings page: kind (with the default mark) and executable, and
// its "编辑" and "移除" buttons, which hand the installation's id to the application.
Rectangle {
    id: row
    objectName: "launcherRow"

    required property var model

    Theme { id: theme }

    height: 49
    color: theme.settingsRow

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
        Button {
            objectName: "launcherRowEdit"
            Layout.minimumWidth: 32
            Layout.preferredHeight: 33
            text: qsTr("编辑")
            onClicked: win.edit_launcher(row.model.id)
        }
        Button {
            objectName: "launcherRowRemove"
            Layout.minimumWidth: 32
            Layout.preferredHeight: 33
            text: qsTr("移除")
            onClicked: win.remove_launcher(row.model.id)
        }
    }
}
