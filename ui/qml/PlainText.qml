import QtQuick

// A text of the window shown as plain text (much of what the window shows comes from outside: names,
// paths, messages). Assistive technology sees it as a static text whose label is the text shown.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
