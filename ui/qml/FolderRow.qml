import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// A folder field with its choose button: the field is one value with the window property named by
// `windowProperty` (typed, pasted or picked), the button asks for a native folder dialog.
RowLayout {
    id: row

    required property string windowProperty
    required property int purpose
    property alias placeholderText: field.placeholderText
    property alias buttonText: chooseButton.text
    property alias fieldName: field.objectName
    property alias buttonName: chooseButton.objectName

    spacing: 0

    EditField {
        id: field
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 32
        text: MainWindow[row.windowProperty]
        enabled: !MainWindow.busy
        onTextEdited: MainWindow[row.windowProperty] = text
    }
    PushButton {
        id: chooseButton
        Layout.fillHeight: true
        Layout.minimumHeight: 32
        Layout.minimumWidth: 32
        enabled: !MainWindow.busy
        onClicked: MainWindow.choose_folder(row.purpose)
    }
}
