import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The inside of a button: an optional icon (or a small progress indicator while busy) before
// the text, centred together.
Item {
    id: content
    property string text
    property string iconName
    property bool busy: false
    property color color: Theme.textColor
    property font font
    // For icons that point along the reading direction (an arrow into a door).
    property bool mirrorIconInRtl: false

    readonly property real leadWidth: busy || iconName.length > 0 ? 20 + row.spacing : 0
    implicitWidth: leadWidth + label.implicitWidth
    implicitHeight: Math.max(20, label.implicitHeight)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.smallSpacing

        BusyIndicator {
            objectName: "buttonBusy"
            visible: content.busy
            running: visible
            padding: 0
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            Material.accent: content.color
        }
        AppIcon {
            visible: !content.busy && content.iconName.length > 0
            name: content.iconName
            mirrorInRtl: content.mirrorIconInRtl
            color: content.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            id: label
            text: content.text
            font: content.font
            color: content.color
            elide: Text.ElideRight
            width: Math.min(implicitWidth, content.width - content.leadWidth)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
