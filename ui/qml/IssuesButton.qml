import QtQuick
import QtQuick.Controls

// Shown in the status bar while issues are kept; opens the issues dialog.
Button {
    text: qsTr("查看问题") + " (" + win.issue_count + ")"
    onClicked: win.issues_open = true
}
