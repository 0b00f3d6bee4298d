import QtQuick
import QtQuick.Controls

// A modal sheet on the bottom edge with a drag handle. Its height is `neededHeight`
// (at most `maxFraction` of the window), or, when `resizable`, starts at `startFraction`
// and follows the handle between `minFraction` and `maxFraction`.
Drawer {
    id: sheet
    default property alias content: body.data
    property real neededHeight: 0
    property bool resizable: false
    property real startFraction: 0.72
    property real minFraction: 0.4
    property real maxFraction: 0.95
    property real fraction: startFraction
    // The readable width of the content on a wide window.
    property real maxContentWidth: 720
    readonly property real windowHeight: parent ? parent.height : 0

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: resizable ? windowHeight * fraction
                      : Math.min(windowHeight * maxFraction, neededHeight + handle.height + Theme.spacing)
    dragMargin: 0
    modal: true
    focus: true
    interactive: true
    onAboutToShow: fraction = startFraction
    background: Rectangle {
        color: Theme.surface
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: Theme.outlineVariant
        }
    }

    Item {
        id: handle
        objectName: "sheetHandle"
        width: parent.width
        height: 24
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 4
            radius: 2
            color: Theme.outlineVariant
        }
        MouseArea {
            anchors.fill: parent
            enabled: sheet.resizable
            // Dragged to resize the sheet: nothing for a screen reader, which closes it with Escape.
            Accessible.ignored: true
            cursorShape: sheet.resizable ? Qt.SizeVerCursor : Qt.ArrowCursor
            property real startY: 0
            property real startFraction: 0
            onPressed: (mouse) => {
                startY = mapToItem(null, mouse.x, mouse.y).y
                startFraction = sheet.fraction
            }
            onPositionChanged: (mouse) => {
                if (sheet.windowHeight <= 0)
                    return
                const y = mapToItem(null, mouse.x, mouse.y).y
                const wanted = startFraction + (startY - y) / sheet.windowHeight
                sheet.fraction = Math.max(sheet.minFraction, Math.min(sheet.maxFraction, wanted))
            }
        }
    }

    Item {
        id: body
        anchors.top: handle.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, sheet.maxContentWidth)
    }
}
