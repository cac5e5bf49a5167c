import QtQuick

// The five dialogs over the whole window, each present exactly while its flag is true. They are
// drawn in this order, so a later dialog lies above an earlier one. The operation and launcher
// dialogs are hosts whose components are not built yet.
Item {
    id: layer

    // Raised when a dialog closes, so that the keyboard focus can return to the window's frame.
    signal dialogClosed()

    Loader {
        objectName: "OperationDialog"
        anchors.fill: parent
        active: win.operation_dialog_open
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "LaunchBindingDialog"
        anchors.fill: parent
        active: win.binding_dialog_open
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "LauncherEditorDialog"
        anchors.fill: parent
        active: win.launcher_dialog_open
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "AboutDialog"
        anchors.fill: parent
        active: win.about_open
        sourceComponent: Component { AboutDialog {} }
        onActiveChanged: if (!active) layer.dialogClosed()
    }
    Loader {
        objectName: "IssuesDialog"
        anchors.fill: parent
        active: win.issues_open
        sourceComponent: Component { IssuesDialog {} }
        onActiveChanged: if (!active) layer.dialogClosed()
    }
}
