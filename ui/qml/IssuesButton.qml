import QtQuick
import QtQuick.Controls
import Larkspan

// Shown in the status bar while issues are kept; opens the issues dialog.
PushButton {
    text: qsTr("查看问题") + " (" + MainWindow.issue_count + ")"
    onClicked: MainWindow.issues_open = true
}
