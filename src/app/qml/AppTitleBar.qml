import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The flat title bar: page background colour, title aligned to the start, not centred.
ToolBar {
    id: bar
    property alias title: titleLabel.text
    property alias subtitle: subtitleLabel.text
    default property alias actions: actionRow.data
    // Raised to elevation 1 only while content scrolls under it.
    property bool scrolledUnder: false
    // A back arrow before the title, for pages opened over another one.
    property bool backVisible: false
    signal back()
    height: 64
    background: Rectangle {
        color: Theme.background
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.outlineVariant
            visible: bar.scrolledUnder
        }
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.spacing
        ToolButton {
            Accessible.onPressAction: clicked()
            objectName: "titleBarBack"
            visible: bar.backVisible
            onClicked: bar.back()
            ToolTip.visible: hovered
            ToolTip.text: shell.strings["back"] || ""
            Accessible.name: ToolTip.text
            contentItem: AppIcon { name: "back"; mirrorInRtl: true; size: 22 }
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                id: titleLabel
                objectName: "titleBarTitle"
                font.pixelSize: Theme.titleSize
                color: Theme.textColor
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                id: subtitleLabel
                visible: text.length > 0
                color: Theme.textMuted
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        RowLayout {
            id: actionRow
            spacing: Theme.smallSpacing
        }
    }
}
