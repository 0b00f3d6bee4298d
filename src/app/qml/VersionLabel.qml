import QtQuick
import QtQuick.Controls
import Tavelo

// The application's title and installed version, in small type, at the foot of the profile tab.
Label {
    id: label
    objectName: "versionLabel"
    text: version.text
    font.pixelSize: 12
    color: Theme.textMuted
    horizontalAlignment: Text.AlignHCenter

    VersionLabelViewModel {
        id: version
        services: screens
    }
}
