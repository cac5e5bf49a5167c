import QtQuick
import Larkspan

// The secondary text of the window: size 13 unless the place of use says otherwise, the muted colour
// of the theme, and a text that does not fit its box ends in an ellipsis. Shown as plain text, since
// most of what it shows (status lines, paths, notes) comes from outside. Assistive technology sees
// it as a static text whose label is the text it shows.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    font.pixelSize: Theme.baseFontSize
    color: Theme.mutedText
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
