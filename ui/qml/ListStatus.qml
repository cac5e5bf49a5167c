import QtQuick
import QtQuick.Layouts
import Larkspan

// The overview page's counts of the index and the note on the indexed world size.
Rectangle {
    id: status

    radius: 7
    color: Theme.listStatusPanel

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 0

        // Counts too long for the box's width at 16 px are set smaller rather than run past its edge.
        PlainText {
            objectName: "statisticsText"
            text: MainWindow.statistics_text
            font.pixelSize: 16
            fontSizeMode: Text.Fit
            minimumPixelSize: 10
            color: Theme.listStatusText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Layout.maximumHeight: status.height - 28 - worldSize.implicitHeight
        }
        MutedText {
            id: worldSize
            objectName: "worldSizeText"
            text: MainWindow.world_size_text
            Layout.fillWidth: true
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
