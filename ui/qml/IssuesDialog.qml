import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The scan and monitoring issues kept from this run, with "清空" and "关闭".
CardDialog {
    x: 60
    y: 50
    width: parent.width - 120
    height: parent.height - 100
    // Assistive technology names the dialog by its title as shown.
    title: titleText.text
    cardName: "issuesCard"
    // "清空" empties the list at once: the first focus goes to "关闭", so that a key pressed on opening
    // loses nothing.
    initialFocus: closeButton
    coverName: "issuesCover"
    onDismissed: MainWindow.issues_open = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        PlainText {
            id: titleText
            objectName: "issuesTitle"
            Layout.fillWidth: true
            text: qsTr("扫描与监控问题")
            font.pixelSize: Theme.dialogTitleFontSize
            color: Theme.cardTitle
        }
        MutedText {
            objectName: "issuesHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("以下问题可能影响结果完整性。修正后可刷新重试；这里只保留本次运行最近 100 项。")
        }
        ScrollView {
            id: issueArea
            objectName: "issueArea"
            // Read by the dialog's title, as shown.
            Accessible.name: titleText.text
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            Layout.minimumWidth: 50
            contentWidth: availableWidth
            contentHeight: issuesText.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // Shown while the issues overflow, so that a cut list says there is more.
            ScrollBar.vertical.policy: issuesText.implicitHeight > availableHeight ? ScrollBar.AlwaysOn
                                                                                   : ScrollBar.AlwaysOff

            PlainText {
                id: issuesText
                objectName: "issuesText"
                // The lines end where the bar stands when it shows (a width that followed the bar would
                // feed back into itself through the text's height).
                width: issueArea.availableWidth - issueArea.ScrollBar.vertical.width
                text: MainWindow.issues_text
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignTop
                color: Theme.issueText
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            PushButton {
                objectName: "clearIssuesButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("清空")
                // The handler empties the kept issues; the dialog closes whatever it did.
                onClicked: {
                    MainWindow.clear_issues()
                    MainWindow.issues_open = false
                }
            }
            PushButton {
                id: closeButton
                objectName: "issuesCloseButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("关闭")
                onClicked: MainWindow.issues_open = false
            }
        }
    }
}
