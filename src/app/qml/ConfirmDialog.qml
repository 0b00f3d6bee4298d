import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A confirmation: a title, a text, "Annuler" and an emphasised action. Dismissing it answers no.
// A question whose safe answer is not to act names its own cancel text and emphasises it.
Dialog {
    id: dialog
    property alias text: body.text
    property alias acceptText: acceptButton.text
    property string cancelText: shell.strings["cancel"] || ""
    property bool cancelIsDefault: false
    property string namePrefix: "confirm"

    parent: Overlay.overlay
    anchors.centerIn: parent
    // From the window, not from the parent: a width that follows the parent as it is set
    // makes the wrapped text measure itself in a loop.
    width: Window.window ? Math.min(440, Window.window.width - 48) : 440
    modal: true
    focus: true
    // Sized from the text as it wraps in the dialog's width, not from its unwrapped width.
    contentWidth: availableWidth
    contentHeight: body.implicitHeight
    Material.background: Theme.surface
    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.width: 1
        border.color: Theme.outlineVariant
    }

    Label {
        id: body
        width: dialog.availableWidth
        color: Theme.textMuted
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        Button {
            Accessible.onPressAction: clicked()
            id: cancelButton
            objectName: dialog.namePrefix + "Cancel"
            text: dialog.cancelText
            flat: !dialog.cancelIsDefault
            highlighted: dialog.cancelIsDefault
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            Accessible.onPressAction: clicked()
            id: acceptButton
            objectName: dialog.namePrefix + "Accept"
            highlighted: !dialog.cancelIsDefault
            flat: dialog.cancelIsDefault
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onOpened: if (cancelIsDefault) cancelButton.forceActiveFocus()
}
