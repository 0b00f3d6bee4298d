import QtQuick
import QtQuick.Controls

// A flat card: no elevation, no outer margin, square corners, content clipped, and a border
// in the outline-variant colour at 70 % opacity.
Pane {
    padding: Theme.spacing
    clip: true
    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.width: 1
        border.color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.7)
    }
}
