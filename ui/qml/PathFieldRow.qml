import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// A path field linked to one window property, with the button that asks for a chooser beside it.
// Typing writes the property at once; a value the application writes shows in the field.
RowLayout {
    id: row

    required property string windowProperty
    property alias placeholderText: field.placeholderText
    property alias buttonText: button.text
    signal chooseClicked()

    spacing: 0

    EditField {
        id: field
        objectName: row.objectName + "Field"
        Layout.fillWidth: true
        Layout.minimumWidth: 160
        Layout.minimumHeight: 32
        text: MainWindow[row.windowProperty]
        onTextEdited: MainWindow[row.windowProperty] = text
    }
    PushButton {
        id: button
        objectName: row.objectName + "Button"
        Layout.minimumWidth: 32
        Layout.minimumHeight: 32
        onClicked: row.chooseClicked()
    }
}
