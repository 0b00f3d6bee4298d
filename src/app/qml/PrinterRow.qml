import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One imported printer: its name over its address, and a test button (a printer icon) when it
// has one.
ItemDelegate {
    Accessible.onPressAction: clicked()
    id: row
    property string title
    property string subtitle
    // The test button's objectName; no button without one.
    property string testName
    property bool testEnabled: true
    signal testClicked()
    hoverEnabled: false
    Accessible.name: title
    leftPadding: Theme.spacing
    rightPadding: Theme.smallSpacing
    background: Rectangle {
        color: "transparent"
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.outlineVariant
            opacity: 0.6
        }
    }
    contentItem: RowLayout {
        spacing: Theme.spacing
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                objectName: row.objectName + "Title"
                text: row.title
                font.pixelSize: Theme.bodySize
                color: Theme.textColor
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: row.objectName + "Subtitle"
                // Addresses read left to right in every language (a left-to-right mark first).
                text: String.fromCodePoint(0x200E) + row.subtitle
                color: Theme.textMuted
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        ToolButton {
            Accessible.onPressAction: clicked()
            objectName: row.testName
            visible: row.testName.length > 0
            enabled: row.testEnabled
            implicitWidth: 48
            implicitHeight: 48
            ToolTip.visible: hovered
            ToolTip.text: "Tester"
            Accessible.name: ToolTip.text
            contentItem: AppIcon {
                name: "print"
                size: 22
                color: parent.enabled ? Theme.primary : Theme.disabledContent
            }
            onClicked: row.testClicked()
        }
    }
}
