import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A search button beside a field; disabled and replaced by a small progress indicator while
// its search runs.
ToolButton {
    Accessible.onPressAction: clicked()
    id: button
    property bool busy: false
    enabled: !busy
    Accessible.name: shell.strings["search"] || ""
    // Beside a field with its label above: level with the field.
    Layout.alignment: Qt.AlignBottom
    implicitWidth: Theme.buttonHeight
    implicitHeight: Theme.buttonHeight
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            visible: !button.busy
            name: "search"
            size: 22
            color: Theme.primary
        }
        BusyIndicator {
            objectName: button.objectName + "Busy"
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            width: 24
            height: 24
            padding: 0
        }
    }
}
