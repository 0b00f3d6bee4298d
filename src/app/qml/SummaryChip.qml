import QtQuick
import QtQuick.Controls

// A count with an icon, in one colour: filled with it at 12 %, bordered with it at 45 %.
Rectangle {
    id: chip
    property string iconName
    property alias text: label.text
    property color tint: Theme.primary

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    radius: 17
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.45)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            name: chip.iconName
            size: 18
            color: chip.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            id: label
            objectName: chip.objectName + "Text"
            color: chip.tint
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
