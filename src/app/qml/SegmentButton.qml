import QtQuick
import QtQuick.Controls

// One choice of a segmented selector: square, outlined, filled while it is the chosen one.
// Put segments in a ButtonGroup, side by side with a spacing of -1 so borders overlap.
Button {
    Accessible.onPressAction: clicked()
    id: control
    property string iconName
    checkable: true
    flat: true
    topInset: 0
    bottomInset: 0
    implicitHeight: Theme.buttonHeight
    contentItem: ButtonContent {
        text: control.text
        iconName: control.iconName
        font: control.font
        color: control.checked ? Theme.textOnPrimaryContainer : Theme.textColor
    }
    background: Rectangle {
        radius: Theme.radius
        color: control.checked ? Theme.secondaryContainer : (control.down ? Theme.background : Theme.surface)
        border.width: 1
        border.color: Theme.outline
    }
}
