import QtQuick
import QtQuick.Layouts
import Larkspan

// The 34 px bar along the bottom: the status line and, while issues are kept, the issues button.
Rectangle {
    color: Theme.statusBar

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        MutedText {
            objectName: "statusText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            text: MainWindow.status_text
        }
        Loader {
            id: issuesButton
            objectName: "IssuesButton"
            active: MainWindow.issue_count > 0
            visible: active
            Layout.fillHeight: true
            Layout.minimumWidth: 32
            Layout.preferredWidth: item ? Math.ceil((item as Item).implicitWidth) : 0
            sourceComponent: Component { IssuesButton {} }
        }
    }
}
