import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A confirmation: a title, a text, "Annuler" and an emphasised action. Dismissing it answers no.
Dialog {
    id: dialog
    property alias text: body.text
    property alias acceptText: acceptButton.text
    property string namePrefix: "confirm"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(440, parent.width - 48) : 440
    modal: true
    focus: true
    Material.background: Theme.surface
    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.width: 1
        border.color: Theme.outlineVariant
    }

    Label {
        id: body
        width: parent.width
        color: Theme.textMuted
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        Button {
            objectName: dialog.namePrefix + "Cancel"
            text: shell.strings["cancel"] || ""
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            id: acceptButton
            objectName: dialog.namePrefix + "Accept"
            highlighted: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
