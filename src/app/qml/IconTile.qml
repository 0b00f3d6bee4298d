import QtQuick

// The square tile with an icon that heads the sign-in screens.
Rectangle {
    property alias iconName: tileIcon.name
    implicitWidth: 56
    implicitHeight: 56
    radius: Theme.radius
    color: Theme.primaryContainer

    AppIcon {
        id: tileIcon
        anchors.centerIn: parent
        size: 28
        color: Theme.primary
    }
}
