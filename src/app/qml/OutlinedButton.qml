import QtQuick
import QtQuick.Controls

// An outlined button, at least 50 px high, with square corners.
Button {
    id: control
    flat: true
    implicitHeight: Math.max(Theme.buttonHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing
    contentItem: Label {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.primary : Theme.textMuted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.radius
        color: control.down ? Theme.primaryContainer : "transparent"
        border.width: 1
        border.color: control.enabled ? Theme.outline : Theme.outlineVariant
    }
}
