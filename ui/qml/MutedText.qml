import QtQuick
import Larkspan

// The secondary text of the window: size 13 unless the place of use says otherwise, the muted colour
// of the theme, and a text that does not fit its box ends in an ellipsis.
PlainText {
    font.pixelSize: Theme.baseFontSize
    color: Theme.mutedText
    elide: Text.ElideRight
}
