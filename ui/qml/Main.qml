import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root
    title: "Larkspan"
    minimumWidth: 1020
    minimumHeight: 640
    width: 1260
    height: 800
    visible: true
}
