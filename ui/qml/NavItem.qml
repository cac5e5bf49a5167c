import QtQuick
import Larkspan

// One sidebar entry: a 46 px row with a 38 px pill; a click on the pill shows the entry's page. The
// list's keyboard entry is the current item: it holds the focus and shows a frame while the list has it.
Item {
    id: entry

    required property int index
    required property string modelData
    readonly property bool selected: index === MainWindow.current_page
    readonly property bool keyboardEntry: ListView.isCurrentItem && ListView.view.activeFocus

    // The page first, then the callback: its handler reads the page from the window.
    function choose() {
        MainWindow.current_page = entry.index
        MainWindow.page_selected(entry.index)
    }

    width: ListView.view ? ListView.view.width : 152
    height: 46
    focus: ListView.isCurrentItem

    Accessible.role: Accessible.ListItem
    Accessible.name: modelData
    Accessible.selected: selected
    Accessible.onPressAction: entry.choose()

    Rectangle {
        id: pill
        objectName: "navPill"
        y: 4
        width: parent.width
        height: 38
        radius: 5
        color: entry.selected ? Theme.navSelectedPill
                              : (touch.containsMouse ? Theme.navHoverPill : "transparent")
        border.width: entry.keyboardEntry ? 2 : 0
        border.color: Theme.focusFrame

        PlainText {
            objectName: "navTitle"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            verticalAlignment: Text.AlignVCenter
            text: entry.modelData
            color: entry.selected ? Theme.navSelectedText : Theme.navText
            // The entry itself carries the name.
            Accessible.ignored: true
        }

        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            onClicked: entry.choose()
        }
    }
}
