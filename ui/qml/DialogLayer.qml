import QtQuick
import Larkspan

// The hosts of the five dialogs, each holding its dialog exactly while the dialog's flag is true. A
// later dialog lies above an earlier one. The dialogs share one stacking level in the window's overlay,
// so that what opens later lies above what opened before: a choice list or menu opened from a dialog
// is drawn above that dialog and its cover, and takes the pointer.
Item {
    id: dialogLayer

    // Raised when a dialog closes, with the element that had the keyboard focus when it opened, so
    // that the focus can go back there.
    signal dialogClosed(Item focusBefore)
    // Raised by Escape while a dialog is open, wherever the focus is.
    signal escapePressed()

    component DialogHost: Loader {
        id: host

        property Item focusBefore: null

        anchors.fill: parent
        onLoaded: host.focusBefore = (host.item as CardDialog).focusBefore
        onActiveChanged: if (!active) dialogLayer.dialogClosed(host.focusBefore)
    }

    DialogHost {
        objectName: "OperationDialog"
        active: MainWindow.operation_dialog_open
        sourceComponent: Component {
            OperationDialog {
                parent: dialogLayer
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
    }
    DialogHost {
        objectName: "LaunchBindingDialog"
        active: MainWindow.binding_dialog_open
        sourceComponent: Component {
            LaunchBindingDialog {
                parent: dialogLayer
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
    }
    DialogHost {
        objectName: "LauncherEditorDialog"
        active: MainWindow.launcher_dialog_open
        sourceComponent: Component {
            LauncherEditorDialog {
                parent: dialogLayer
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
    }
    DialogHost {
        objectName: "AboutDialog"
        active: MainWindow.about_open
        sourceComponent: Component {
            AboutDialog {
                parent: dialogLayer
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
    }
    DialogHost {
        objectName: "IssuesDialog"
        active: MainWindow.issues_open
        sourceComponent: Component {
            IssuesDialog {
                parent: dialogLayer
                onEscapePressed: dialogLayer.escapePressed()
            }
        }
    }
}
