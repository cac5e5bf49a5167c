import QtQuick
import QtQuick.Controls

// The window's push button. Assistive technology's press clicks it as the pointer does: Qt Quick's own
// button leaves that press unanswered. A disabled button ignores it, as it ignores the pointer.
Button {
    Accessible.onPressAction: if (enabled) clicked()
}
