import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The start-with-Windows row of the profile tab: a launch icon, the title and subtitle, and the
// switch, disabled until the entry's state is known.
ItemDelegate {
    Accessible.onPressAction: clicked()
    id: row
    objectName: "startupSwitchRow"
    hoverEnabled: false
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing
    background: Item {}
    Accessible.name: startup.title

    StartupSwitchViewModel {
        id: startup
        objectName: "startupSwitchViewModel"
        services: screens
    }
    Component.onDestruction: startup.close()

    contentItem: RowLayout {
        spacing: Theme.spacing
        AppIcon {
            name: "launch"
            color: Theme.primary
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: startup.title
                font.pixelSize: Theme.bodySize
                color: Theme.textColor
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                text: startup.subtitle
                color: Theme.textMuted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        Switch {
            objectName: "startupSwitch"
            Accessible.name: startup.title
            enabled: startup.switchEnabled
            checked: startup.checked
            onToggled: {
                startup.toggle(checked)
                // The view-model settles the value: the switch follows it again.
                checked = Qt.binding(() => startup.checked)
            }
        }
    }
}
