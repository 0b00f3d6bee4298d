import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A short bold text with its icon, in one colour, on a rounded box filled with that colour
// at 12 % and bordered with it at 45 %.
Rectangle {
    id: badge
    property string iconName
    property alias text: caption.text
    property color tint: Theme.textColor

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 6
    radius: 6
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.45)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            name: badge.iconName
            color: badge.tint
            size: 14
        }
        Label {
            id: caption
            color: badge.tint
            font.pixelSize: 12
            font.bold: true
        }
    }
}
