import QtQuick

// A line icon drawn on a 24-unit grid and scaled to `size`. The names are the ones the
// screens use; an unknown name draws nothing.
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

    // Painted with QPainter through a canvas: the same on every scene-graph backend.
    Canvas {
        id: canvas
        width: icon.size
        height: icon.size
        anchors.centerIn: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const path = IconPaths.paths[icon.name]
            if (!path || icon.size <= 0)
                return
            const scale = icon.size / 24
            ctx.scale(scale, scale)
            ctx.lineWidth = Math.max(1.5, 2 * scale) / scale
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.strokeStyle = icon.color
            ctx.path = path
            if (icon.filled) {
                ctx.fillStyle = icon.color
                ctx.fill()
            }
            ctx.stroke()
        }
    }
    onNameChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()
    onSizeChanged: canvas.requestPaint()
    onFilledChanged: canvas.requestPaint()
}
