import QtQuick
import Larkspan

// The top of every dialog: a dimmed backdrop over the whole window and an input shield that keeps
// pointer presses and wheel turns from the window beneath. The dialog's card goes inside.
Item {
    Rectangle {
        anchors.fill: parent
        color: Theme.backdrop
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
}
