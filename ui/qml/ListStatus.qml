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

        PlainText {
            objectName: "statisticsText"
            text: MainWindow.statistics_text
            font.pixelSize: 16
            color: Theme.listStatusText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        MutedText {
            objectName: "worldSizeText"
            text: MainWindow.world_size_text
            Layout.fillWidth: true
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
