import QtQuick
import QtQuick.Controls

// The window's push button. Assistive technology's press clicks it as the pointer does: Qt Quick's own
// button leaves that press unanswered. A disabled button ignores it, as it ignores the pointer.
// Return and Enter press a focused button as Space does.
Button {
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (enabled && !event.isAutoRepeat)
            clicked()
    }
}
