import QtQuick
import QtQuick.Controls

// A white text field with a square outline border; the label floats above the field.
Column {
    id: field
    property alias text: input.text
    property alias label: caption.text
    property alias placeholderText: input.placeholderText
    property alias echoMode: input.echoMode
    property alias validator: input.validator
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    spacing: 4

    Label {
        id: caption
        visible: text.length > 0
        color: Theme.textMuted
        font.pixelSize: 13
    }
    TextField {
        id: input
        width: field.width
        leftPadding: 12
        rightPadding: 12
        color: Theme.textColor
        background: Rectangle {
            implicitHeight: Theme.buttonHeight
            color: "white"
            radius: Theme.radius
            border.width: 1
            border.color: input.enabled ? (input.activeFocus ? Theme.primary : Theme.outlineVariant) : "black"
        }
    }
}
