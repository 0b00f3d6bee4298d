import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The app shell: the page of the current phase, wrapped in the update gate, with the
// application's theme and the direction of the current language.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Tavelo"
    width: 1400
    height: 900
    visible: false
    color: Theme.background

    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.textColor

    LayoutMirroring.enabled: shell.rightToLeft
    LayoutMirroring.childrenInherit: true

    UpdateGate {
        id: gate
        objectName: "updateGate"
        anchors.fill: parent
        baseUrl: shell.baseUrl
        labelsLocale: shell.updateLabelsLocale
        settings: shell.updateSettings
        busy: shell.busy

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            anchors.fill: parent
            source: shell.pageName + ".qml"
        }
    }

    FocusFrame {
        parent: Overlay.overlay
        window: window
    }
}
