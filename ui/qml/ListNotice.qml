import QtQuick
import Larkspan

// The hint or the last duplicate report above the duplicate-candidates list.
MutedText {
    objectName: "listNoticeText"
    text: MainWindow.duplicate_notice
    wrapMode: Text.WordWrap
    elide: Text.ElideNone
}
