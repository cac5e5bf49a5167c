import QtQuick
import QtQuick.Controls
import Larkspan

// One item of the content list: check box, icon, the title line with size and time, the owner and
// the path. A click picks the item, a double click also reveals it, a right press opens the row menu.
Rectangle {
    id: row

    required property int index
    required property bool available
    required property bool checked
    required property string icon
    required property string icon_key
    required property var model
    required property string kind
    required property string owner
    required property string path
    required property string size
    required property string time
    required property string title

    // Raised with the row's id; the page opens its menu for that id at the point given.
    signal menuRequested(string itemId, real sceneX, real sceneY)

    readonly property string itemId: model.id
    readonly property bool selected: itemId === MainWindow.target_item_id
    // Any field of the record; the model reports a row only when its record really changed.
    readonly property string record: [available, checked, icon, icon_key, itemId, kind, owner, path, size, time,
                                      title].join("\u0001")

    // The list takes the keys on a pick, so that its keys act on the item picked.
    function pick() {
        const view = row.ListView.view
        if (view)
            view.forceActiveFocus(Qt.MouseFocusReason)
        MainWindow.target_item_id = row.itemId
        MainWindow.select_item(row.itemId)
    }

    height: 74
    // The list holds the keyboard focus, never a row: a row the list view gives the focus to (as
    // its current row) hands it back at once.
    onActiveFocusChanged: if (activeFocus) row.focus = false
    // Assistive technology reads a row as a list entry named by its title line; its press picks the
    // row as a click does.
    Accessible.role: Accessible.ListItem
    Accessible.name: titleText.text
    Accessible.selected: selected
    Accessible.onPressAction: row.pick()
    // Read in the order the rows stand in, whatever order the list made them in.
    ReadingOrder.index: index
    color: selected ? Theme.rowSelected : touch.containsMouse ? Theme.rowHover : Theme.rowPlain
    Behavior on color { ColorAnimation { duration: 110 } }

    // The record the last icon request was made for: once at creation, then after each change.
    property string requestedFor: ""

    function requestIcon() {
        if (row.requestedFor === row.record)
            return
        row.requestedFor = row.record
        MainWindow.request_row_icon(row.itemId, row.icon_key)
    }

    Component.onCompleted: requestIcon()
    onRecordChanged: requestIcon()

    // The narrowest width the row's layout takes: the paddings, check box and icon cells around the
    // text column, whose first line keeps its size and time cells beside the title. An eliding text
    // shrinks down to its ellipsis (or its own width when that is smaller).
    readonly property real minimumWidth: 104 + Math.max(265 + elidedMinimum(titleText, titleEllipsis),
                                                        elidedMinimum(ownerText, ownerEllipsis),
                                                        elidedMinimum(pathText, pathEllipsis))

    function elidedMinimum(text, ellipsis) {
        return Math.min(text.implicitWidth, ellipsis.advanceWidth)
    }

    TextMetrics { id: titleEllipsis; font: titleText.font; text: "…" }
    TextMetrics { id: ownerEllipsis; font: ownerText.font; text: "…" }
    TextMetrics { id: pathEllipsis; font: pathText.font; text: "…" }

    TickBox {
        objectName: "rowCheck"
        x: 10
        y: 10
        width: 24
        height: Math.max(54, implicitHeight)
        // The box has no label of its own: the row's title names it. The list is one stop of the
        // Tab order, where Space ticks the chosen row's box.
        focusPolicy: Qt.NoFocus
        Accessible.name: titleText.text
        checked: row.checked
        onToggled: {
            MainWindow.toggle_checked(row.itemId)
            checked = Qt.binding(() => row.checked)
        }
    }
    Rectangle {
        objectName: "rowIconBox"
        x: 44
        y: 10
        width: 40
        height: 40
        radius: 4
        color: Theme.rowIconBox

        Image {
            objectName: "rowIcon"
            visible: row.icon !== ""
            anchors.fill: parent
            source: row.icon
            fillMode: Image.PreserveAspectFit
            asynchronous: false
        }
        PlainText {
            objectName: "rowBadge"
            visible: row.icon === ""
            anchors.fill: parent
            text: "▦"
            // A picture, not a word: assistive technology passes over it.
            Accessible.ignored: true
            font.pixelSize: 24
            color: Theme.badgeGlyph
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    Column {
        objectName: "rowTextColumn"
        x: 94
        y: 10
        width: row.width - 104
        height: 54
        // Up to 4 pixels between the lines, as far as the three fonts' line heights leave room in the
        // column; a font taller than that is cut at the column's edge rather than painted over the
        // next row.
        spacing: Math.max(0, Math.min(4, (height - titleText.height - ownerText.height - pathText.height) / 2))
        clip: true

        Row {
            width: parent.width
            spacing: 10

            PlainText {
                id: titleText
                objectName: "rowTitle"
                width: Math.max(0, parent.width - 265)
                text: row.kind + " · " + row.title
            // The row carries it as its name.
            Accessible.ignored: true
                font.weight: 600
                font.pixelSize: Theme.baseFontSize
                color: row.available ? Theme.rowTitle : Theme.rowTitleOffline
                elide: Text.ElideRight
            }
            MutedText {
                objectName: "rowSize"
                width: 105
                text: row.size
            }
            MutedText {
                objectName: "rowTime"
                width: 140
                text: row.time
                font.pixelSize: 11
            }
        }
        MutedText {
            id: ownerText
            objectName: "rowOwner"
            width: parent.width
            text: row.owner
            font.pixelSize: 12
        }
        MutedText {
            id: pathText
            objectName: "rowPath"
            width: parent.width
            text: row.path
            font.pixelSize: 11
            color: Theme.rowPath
        }
    }
    MouseArea {
        id: touch
        objectName: "rowTouch"
        x: 40
        width: row.width - 40
        height: 74
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                const at = touch.mapToItem(null, mouse.x, mouse.y)
                row.menuRequested(row.itemId, at.x, at.y)
            }
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                row.pick()
        }
        // Qt reports a double click in place of the second click: both clicks, then the opening.
        onDoubleClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton)
                return
            row.pick()
            MainWindow.target_item_id = row.itemId
            MainWindow.select_item(row.itemId)
            MainWindow.show_in_explorer()
        }
    }
}
