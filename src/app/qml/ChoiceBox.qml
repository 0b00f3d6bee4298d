import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A drop-down with an optional label above it. Rows are objects with `value` and `text` (or
// plain texts with textRole ""); `hint` shows while nothing is chosen.
ColumnLayout {
    id: box
    property alias label: caption.text
    property string hint
    property alias model: combo.model
    property alias currentIndex: combo.currentIndex
    property alias textRole: combo.textRole
    property alias combo: combo
    signal activated(int index)
    spacing: 4

    Label {
        id: caption
        visible: text.length > 0
        color: Theme.textMuted
        font.pixelSize: 13
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    ComboBox {
        id: combo
        objectName: box.objectName + "Input"
        textRole: "text"
        displayText: currentIndex < 0 ? "" : currentText
        Accessible.name: box.label.length > 0 ? box.label : displayText
        topInset: 0
        bottomInset: 0
        implicitHeight: Theme.buttonHeight
        onActivated: (index) => box.activated(index)
        Layout.fillWidth: true
        // Set, so that right-to-left pages mirror it like every other text.
        Component.onCompleted: if (contentItem) contentItem.horizontalAlignment = Text.AlignLeft

        Label {
            objectName: box.objectName + "Hint"
            // Where the chosen text stands: over the combo's text field, inset as its text is.
            x: combo.contentItem ? combo.contentItem.x : 0
            width: combo.contentItem ? combo.contentItem.width : combo.width
            height: combo.height
            leftPadding: 12
            rightPadding: 12
            visible: combo.currentIndex < 0 && box.hint.length > 0
            text: box.hint
            color: Theme.textMuted
            font: combo.font
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: "white"
            border.width: 1
            border.color: combo.activeFocus ? Theme.primary : Theme.outlineVariant
        }
    }
}
