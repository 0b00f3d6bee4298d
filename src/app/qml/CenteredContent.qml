import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Page content at most `maxContentWidth` wide, centred both ways while it fits and
// scrollable when it does not. Children are laid out in one column.
Flickable {
    id: area
    property real maxContentWidth: 430
    property real margin: 24
    property alias spacing: column.spacing
    default property alias content: column.data

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 2 * margin)
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(area.maxContentWidth, area.width - 2 * area.margin)
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(area.margin, (area.contentHeight - implicitHeight) / 2)
        spacing: Theme.spacing
    }
}
