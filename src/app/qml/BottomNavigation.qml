import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The bottom navigation: tables, orders, profile; each an outlined icon, filled when selected.
Rectangle {
    id: bar
    property int currentIndex: 0
    signal selected(int index)

    implicitHeight: 64
    color: Theme.surface
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.outlineVariant
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: [
                { "key": "tables", "icon": "table" },
                { "key": "orders", "icon": "receipt" },
                { "key": "profile", "icon": "person" }
            ]
            delegate: AbstractButton {
                Accessible.onPressAction: clicked()
                id: destination
                required property var modelData
                required property int index
                readonly property bool current: bar.currentIndex === index
                objectName: "nav_" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: label.text
                background: Rectangle {
                    color: destination.visualFocus ? Theme.primaryContainer : "transparent"
                }
                contentItem: Column {
                    spacing: 2
                    topPadding: 8
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 28
                        radius: 14
                        color: destination.current ? Theme.secondaryContainer : "transparent"
                        AppIcon {
                            anchors.centerIn: parent
                            name: destination.modelData.icon
                            filled: destination.current
                            color: destination.current ? Theme.textOnPrimaryContainer : Theme.textMuted
                        }
                    }
                    Label {
                        id: label
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: shell.strings[destination.modelData.key] || ""
                        font.pixelSize: 12
                        font.bold: destination.current
                        color: destination.current ? Theme.textColor : Theme.textMuted
                    }
                }
                onClicked: bar.selected(index)
            }
        }
    }
}
