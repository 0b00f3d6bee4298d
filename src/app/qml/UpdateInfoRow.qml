import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of the updates screen's information card: icon, label, and the value at the end.
RowLayout {
    id: row
    property string icon
    property string label
    property string value
    property string valueName
    property bool highlighted: false
    spacing: Theme.smallSpacing
    Layout.fillWidth: true

    AppIcon { name: row.icon; color: Theme.textMuted }
    Label {
        text: row.label
        color: Theme.textMuted
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    Label {
        objectName: row.valueName
        text: row.value
        font.bold: row.highlighted
        color: row.highlighted ? Theme.success : Theme.textColor
    }
}
