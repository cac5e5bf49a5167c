import QtQuick
import Larkspan

// One sidebar entry: a 46 px row with a 38 px pill; a click on the pill shows the entry's page.
Item {
    id: entry

    required property int index
    required property string modelData
    readonly property bool selected: index === MainWindow.current_page

    width: ListView.view ? ListView.view.width : 152
    height: 46

    Accessible.role: Accessible.ListItem
    Accessible.name: modelData

    Rectangle {
        id: pill
        objectName: "navPill"
        y: 4
        width: parent.width
        height: 38
        radius: 5
        color: entry.selected ? Theme.navSelectedPill
                              : (touch.containsMouse ? Theme.navHoverPill : "transparent")

        Text {
            objectName: "navTitle"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            verticalAlignment: Text.AlignVCenter
            text: entry.modelData
            textFormat: Text.PlainText
            color: entry.selected ? Theme.navSelectedText : Theme.navText
        }

        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            // The page first, then the callback: its handler reads the page from the window.
            onClicked: {
                MainWindow.current_page = entry.index
                MainWindow.page_selected(entry.index)
            }
        }
    }
}
