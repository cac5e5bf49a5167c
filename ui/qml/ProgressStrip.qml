import QtQuick
import Larkspan

// The 3 px line above the status bar; its fill grows from the middle with `progress_fraction`.
Rectangle {
    color: Theme.progressTrack

    Rectangle {
        objectName: "progressFill"
        width: parent.width * MainWindow.progress_fraction
        height: parent.height
        x: (parent.width - width) / 2
        visible: width > 0
        color: Theme.progressFill
    }
}
