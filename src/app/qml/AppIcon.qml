import QtQuick

// A line icon drawn on a 24-unit grid and scaled to `size`. The names are the ones the
// screens use; an unknown name draws nothing. Icons of the same name, colour and size are
// drawn once and shared by every page that shows them.
Item {
    id: icon
    property string name
    property color color: Theme.textColor
    property real size: 20
    // Flip horizontally in right-to-left layouts (icons that point along the reading direction).
    property bool mirrorInRtl: false
    // Filled instead of outlined (a selected destination).
    property bool filled: false
    implicitWidth: size
    implicitHeight: size

    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.mirrorInRtl && icon.LayoutMirroring.enabled ? -1 : 1
    }

    function hexByte(value) {
        return ("0" + Math.round(value * 255).toString(16)).slice(-2)
    }

    Image {
        readonly property int pixels: Math.ceil(icon.size * Screen.devicePixelRatio)
        width: icon.size
        height: icon.size
        anchors.centerIn: parent
        sourceSize.width: pixels
        sourceSize.height: pixels
        source: icon.name !== "" && pixels > 0
                ? "image://icon/" + icon.name + "/" + icon.hexByte(icon.color.r) + icon.hexByte(icon.color.g)
                  + icon.hexByte(icon.color.b) + icon.hexByte(icon.color.a) + "/" + (icon.filled ? "1" : "0")
                : ""
    }
}
