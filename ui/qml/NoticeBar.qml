import QtQuick
import QtQuick.Layouts
import Larkspan

// A notice that must be seen (an index or settings set aside at start, a save that failed): it stays
// above the status bar until the user dismisses it.
Rectangle {
    id: bar

    implicitHeight: Math.max(34, noticeText.implicitHeight + 12)
    color: Theme.noticeBar
    Accessible.role: Accessible.AlertMessage
    Accessible.name: MainWindow.notice_text

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        PlainText {
            id: noticeText
            objectName: "noticeText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: MainWindow.notice_text
            wrapMode: Text.Wrap
            color: Theme.noticeText
            Accessible.ignored: true
        }
        PushButton {
            objectName: "dismissNoticeButton"
            text: qsTr("知道了")
            Layout.alignment: Qt.AlignVCenter
            onClicked: MainWindow.dismiss_notice()
        }
    }
}
