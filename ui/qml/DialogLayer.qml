import QtQuick
import Larkspan

// The five dialogs over the whole window, each present exactly while its flag is true. They are
// drawn in this order, so a later dialog lies above an earlier one. The operation dialog is a host
// whose component is not built yet.
Item {
    id: layer

    // Raised when a dialog closes, so that the keyboard focus can return to the window's frame.
    signal dialogClosed()

    Loader {
        objectName: "OperationDialog"
        anchors.fill: parent
        active: MainWindow.operation_dialog_open
        sourceComponent: Component { OperationDialog {} }
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "LaunchBindingDialog"
        anchors.fill: parent
        active: MainWindow.binding_dialog_open
        sourceComponent: Component { LaunchBindingDialog {} }
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "LauncherEditorDialog"
        anchors.fill: parent
        active: MainWindow.launcher_dialog_open
        sourceComponent: Component { LauncherEditorDialog {} }
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "AboutDialog"
        anchors.fill: parent
        active: MainWindow.about_open
        sourceComponent: Component { AboutDialog {} }
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "IssuesDialog"
        anchors.fill: parent
        active: MainWindow.issues_open
        sourceComponent: Component { IssuesDialog {} }
        onActiveChanged: if (!active) layer.dialogClosed()
    }
}
