import QtQuick

// One sidebar entry: a 46 px row with a 38 px pill; a click on the pill shows the entry's page.
Item {
    id: entry

    required property int index
    required property string modelData
    readonly property bool selected: index === win.current_page

    width: ListView.view ? ListView.view.width : 152
    height: 46

    Accessible.role: Accessible.ListItem
    Accessible.name: modelData

    Theme { id: theme }

    Rectangle {
        id: pill
        objectName: "navPill"
        y: 4
        width: parent.width
        height: 38
        radius: 5
        color: entry.selected ? theme.navSelectedPill
                              : (touch.containsMouse ? theme.navHoverPill : "transparent")

        Text {
            objectName: "navTitle"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            verticalAlignment: Text.AlignVCenter
            text: entry.modelData
            textFormat: Text.PlainText
            color: entry.selected ? theme.navSelectedText : theme.navText
        }

        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            // The page first, then the callback: its handler reads the page from the window.
            onClicked: {
                win.current_page = entry.index
                win.page_selected(entry.index)
            }
        }
    }
}
