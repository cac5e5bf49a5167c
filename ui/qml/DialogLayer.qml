import QtQuick
import Larkspan

// The hosts of the five dialogs, each holding its dialog exactly while the dialog's flag is true. A
// later dialog lies above an earlier one.
Item {
    id: dialogLayer

    // Raised when a dialog closes, so that the keyboard focus can return to the window's frame.
    signal dialogClosed()
    // Raised by Escape while a dialog is open, wherever the focus is.
    signal escapePressed()

    Loader {
        objectName: "OperationDialog"
        anchors.fill: parent
        active: MainWindow.operation_dialog_open
        sourceComponent: Component {
            OperationDialog {
                parent: dialogLayer
                z: 1
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
        onActiveChanged: if (!active) dialogLayer.dialogClosed()
    }
    Loader {
        objectName: "LaunchBindingDialog"
        anchors.fill: parent
        active: MainWindow.binding_dialog_open
        sourceComponent: Component {
            LaunchBindingDialog {
                parent: dialogLayer
                z: 2
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
        onActiveChanged: if (!active) dialogLayer.dialogClosed()
    }
    Loader {
        objectName: "LauncherEditorDialog"
        anchors.fill: parent
        active: MainWindow.launcher_dialog_open
        sourceComponent: Component {
            LauncherEditorDialog {
                parent: dialogLayer
                z: 3
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
        onActiveChanged: if (!active) dialogLayer.dialogClosed()
    }
    Loader {
        objectName: "AboutDialog"
        anchors.fill: parent
        active: MainWindow.about_open
        sourceComponent: Component {
            AboutDialog {
                parent: dialogLayer
                z: 4
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
        onActiveChanged: if (!active) dialogLayer.dialogClosed()
    }
    Loader {
        objectName: "IssuesDialog"
        anchors.fill: parent
        active: MainWindow.issues_open
        sourceComponent: Component {
            IssuesDialog {
                parent: dialogLayer
                z: 5
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
        onActiveChanged: if (!active) dialogLayer.dialogClosed()
    }
}
