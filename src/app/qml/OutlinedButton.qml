import QtQuick
import QtQuick.Controls

// An outlined button, at least 50 px high, with square corners and an optional icon.
Button {
    Accessible.onPressAction: clicked()
    id: control
    property string iconName
    flat: true
    topInset: 0
    bottomInset: 0
    implicitHeight: Math.max(Theme.buttonHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing
    contentItem: ButtonContent {
        text: control.text
        iconName: control.iconName
        font: control.font
        color: control.enabled ? Theme.primary : Theme.disabledContent
    }
    background: Rectangle {
        radius: Theme.radius
        color: control.down ? Theme.primaryContainer : "transparent"
        border.width: 1
        border.color: control.enabled ? Theme.outline : Theme.outlineVariant
    }
}
