import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One entry of a settings card: a leading icon, a title with an optional subtitle, and an
// optional text at its end.
ItemDelegate {
    Accessible.onPressAction: clicked()
    id: row
    property string iconName
    property string title
    property string trailingText
    property string subtitle
    // An item at the row's end (a switch).
    default property alias trailing: trailingSlot.data

    implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing
    Accessible.name: title
    background: Rectangle {
        color: row.down || row.visualFocus ? Theme.primaryContainer : "transparent"
    }
    contentItem: RowLayout {
        spacing: Theme.spacing
        AppIcon {
            name: row.iconName
            color: Theme.primary
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: row.title
                color: Theme.textColor
                font.pixelSize: Theme.bodySize
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: row.objectName + "Subtitle"
                text: row.subtitle
                visible: text.length > 0
                color: Theme.textMuted
                font.pixelSize: 13
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: row.objectName + "Trailing"
            text: row.trailingText
            visible: text.length > 0
            color: Theme.textMuted
            font.bold: true
        }
        Item {
            id: trailingSlot
            visible: children.length > 0
            implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        }
    }
}
