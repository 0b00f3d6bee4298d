import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One entry of a settings card: a leading icon, a title and an optional text at its end.
ItemDelegate {
    id: row
    property string iconName
    property string title
    property string trailingText

    implicitHeight: 56
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing
    Accessible.name: title
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        color: row.down || row.visualFocus ? Theme.primaryContainer : "transparent"
    }
    contentItem: RowLayout {
        spacing: Theme.spacing
        AppIcon {
            name: row.iconName
            color: Theme.primary
        }
        Label {
            text: row.title
            color: Theme.textColor
            font.pixelSize: Theme.bodySize
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            objectName: row.objectName + "Trailing"
            text: row.trailingText
            visible: text.length > 0
            color: Theme.textMuted
            font.bold: true
        }
    }
}
