import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A table of the floor plan: status dot, name, reservation or code, and items or capacity.
// A grid shows dozens of cards: their texts are plain texts, not labels of the style.
AbstractButton {
    Accessible.onPressAction: clicked()
    id: card
    property string name
    property string detail
    property string footer
    property color statusColor: Theme.statusGreen

    focusPolicy: Qt.StrongFocus
    Accessible.name: name
    padding: 12

    background: Rectangle {
        color: card.down ? Theme.primaryContainer : Theme.surface
        radius: Theme.radius
        border.width: card.visualFocus ? 2 : 1
        border.color: card.visualFocus ? Theme.primary
                                       : Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.7)
    }
    contentItem: ColumnLayout {
        spacing: 2
        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            Rectangle {
                objectName: "statusDot"
                width: 10
                height: 10
                radius: 5
                color: card.statusColor
            }
            Text {
                objectName: "tableName"
                text: card.name
                font.bold: true
                font.pixelSize: Theme.bodySize
                color: Theme.textColor
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        Text {
            objectName: "tableDetail"
            text: card.detail
            color: Theme.textMuted
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
        Text {
            objectName: "tableFooter"
            text: card.footer
            color: Theme.textColor
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
    }
}
