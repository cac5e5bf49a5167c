import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The About box: product line, subtitle, licence hint, the licence export and the close button.
CardDialog {
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
    width: 440
    height: 390
    // Assistive technology names the dialog by its title as shown.
    title: titleText.text
    cardName: "aboutCard"
    coverName: "aboutCover"
    onDismissed: MainWindow.about_open = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        PlainText {
            id: titleText
            objectName: "aboutProduct"
            Layout.fillWidth: true
            text: "Larkspan " + Qt.application.version
            font.pixelSize: Theme.dialogTitleFontSize
            color: Theme.cardTitle
        }
        MutedText {
            objectName: "aboutSubtitle"
            Layout.fillWidth: true
            text: qsTr("本地内容与安全文件管理")
        }
        MutedText {
            objectName: "aboutLicenceHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("许可原文已嵌入程序；导出后在资源管理器中双击查看。")
        }
        PushButton {
            objectName: "exportLicensesButton"
            Layout.fillWidth: true
            text: qsTr("导出第三方许可")
            onClicked: MainWindow.export_licenses()
        }
        PushButton {
            objectName: "aboutCloseButton"
            Layout.fillWidth: true
            text: qsTr("关闭")
            onClicked: MainWindow.about_open = false
        }
    }
}
