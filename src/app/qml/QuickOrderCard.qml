import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An order without a table: an icon, a title, a subtitle and a chevron.
AbstractButton {
    Accessible.onPressAction: clicked()
    id: card
    property string iconName
    property string title
    property string subtitle

    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    implicitHeight: 64
    padding: 12

    background: Rectangle {
        color: card.down ? Theme.primaryContainer : Theme.surface
        radius: Theme.radius
        border.width: card.visualFocus ? 2 : 1
        border.color: card.visualFocus ? Theme.primary
                                       : Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.7)
    }
    contentItem: RowLayout {
        spacing: 12
        AppIcon {
            name: card.iconName
            size: 24
            color: Theme.primary
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                text: card.title
                font.bold: true
                color: Theme.textColor
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                text: card.subtitle
                color: Theme.textMuted
                font.pixelSize: 13
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        AppIcon {
            name: "chevron"
            mirrorInRtl: true
            color: Theme.textMuted
        }
    }
}
