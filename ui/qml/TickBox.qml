import QtQuick
import QtQuick.Controls

// The window's check box. Assistive technology's toggle (or press) ticks it as a click does, with the
// same toggled notice, so that the window property behind it follows: Qt Quick's own check box would
// change only its shown state. A disabled box ignores it, as it ignores the pointer.
CheckBox {
    id: box

    function toggleAsClicked() {
        if (!box.enabled)
            return
        box.toggle()
        box.toggled()
    }

    Accessible.onToggleAction: box.toggleAsClicked()
    Accessible.onPressAction: box.toggleAsClicked()
}
