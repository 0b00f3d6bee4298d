import QtQuick
import QtQuick.Controls

// A category filter: square, outlined, filled while selected, without a check mark.
Button {
    Accessible.onPressAction: clicked()
    id: chip
    checkable: false
    flat: true
    // Drawn 36 high, tapped over 44.
    topInset: 4
    bottomInset: 4
    implicitHeight: 44
    leftPadding: 14
    rightPadding: 14
    font.capitalization: Font.MixedCase
    contentItem: Label {
        text: chip.text
        font: chip.font
        color: chip.checked ? Theme.textOnPrimaryContainer : Theme.textColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.radius
        color: chip.checked ? Theme.secondaryContainer : (chip.down ? Theme.background : Theme.surface)
        border.width: chip.visualFocus ? 2 : 1
        border.color: chip.visualFocus ? Theme.primary : Theme.outline
    }
}
