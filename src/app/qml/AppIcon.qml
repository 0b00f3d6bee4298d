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
    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        "refresh": "M19 12 A7 7 0 1 1 16.95 7.05 M17.5 3 L17.2 7.3 L12.9 7",
        "mail": "M3 6 H21 V18 H3 Z M3 6 L12 13 L21 6",
        "dialpad": "M6 4.5 h0.01 M12 4.5 h0.01 M18 4.5 h0.01 M6 10 h0.01 M12 10 h0.01 M18 10 h0.01"
                   + " M6 15.5 h0.01 M12 15.5 h0.01 M18 15.5 h0.01 M12 21 h0.01",
        "login": "M14 4 H19 V20 H14 M4 12 H14 M10 8 L14 12 L10 16",
        "device": "M7 3 H17 V21 H7 Z M11 18 H13",
        "language": "M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z M3.5 9 H20.5 M3.5 15 H20.5"
                    + " M12 3 C8.5 6.5 8.5 17.5 12 21 M12 3 C15.5 6.5 15.5 17.5 12 21",
        "link": "M10 14 L14 10 M8.5 11.5 L6.5 13.5 A3.5 3.5 0 0 0 11.5 18.5 L13.5 16.5"
                + " M15.5 12.5 L17.5 10.5 A3.5 3.5 0 0 0 12.5 5.5 L10.5 7.5",
        "person": "M12 12 A4 4 0 1 0 12 4 A4 4 0 1 0 12 12 Z M4 21 C4 16.5 7.5 14.5 12 14.5"
                  + " C16.5 14.5 20 16.5 20 21",
        "check": "M5 12.5 L10 17.5 L19 7",
        "update": "M20 12 A8 8 0 0 1 6.3 17.7 M4 12 A8 8 0 0 1 17.7 6.3 M17.7 2.5 V6.3 H13.9"
                  + " M6.3 21.5 V17.7 H10.1",
        "download": "M12 4 V15 M7.5 10.5 L12 15 L16.5 10.5 M5 19.5 H19",
        "downloadDone": "M5 19.5 H19 M7 11.5 L10.5 15 L17 8.5",
        "install": "M12 3 V13 M8 9 L12 13 L16 9 M4 14 V20 H20 V14",
        "delete": "M4 7 H20 M9 7 V4 H15 V7 M6 7 L7 20 H17 L18 7 M10 11 V16 M14 11 V16",
        "error": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7.5 V13 M12 16.5 h0.01",
        "back": "M20 12 H4 M10 6 L4 12 L10 18",
        "schedule": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7 V12 L15.5 14",
        "checkCircle": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M8 12.5 L11 15.5 L16.5 9.5"
    })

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
            const path = icon.paths[icon.name]
            if (!path || icon.size <= 0)
                return
            const scale = icon.size / 24
            ctx.scale(scale, scale)
            ctx.lineWidth = Math.max(1.5, 2 * scale) / scale
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.strokeStyle = icon.color
            ctx.path = path
            ctx.stroke()
        }
    }
    onNameChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()
    onSizeChanged: canvas.requestPaint()
}
