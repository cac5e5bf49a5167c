import QtQuick

// The 3 px line above the status bar; its fill grows from the middle with `progress_fraction`.
Rectangle {
    Theme { id: theme }
    color: theme.progressTrack

    Rectangle {
        objectName: "progressFill"
        width: parent.width * win.progress_fraction
        height: parent.height
        x: (parent.width - width) / 2
        visible: width > 0
        color: theme.progressFill
    }
}
