import QtQuick
import QtQuick.Controls

// A transient message at the bottom of the window. A new message replaces the shown one.
Popup {
    id: snack
    property alias text: label.text

    function show(message, durationMs) {
        label.text = message
        hideTimer.interval = durationMs > 0 ? durationMs : 4000
        hideTimer.restart()
        open()
    }

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    width: parent ? Math.min(parent.width - 32, Math.max(280, label.implicitWidth + 2 * Theme.spacing)) : 0
    padding: Theme.spacing
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    background: Rectangle {
        color: "#322825"
        radius: 4
    }

    contentItem: Label {
        id: label
        objectName: "snackText"
        color: "white"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        font.pixelSize: Theme.bodySize
    }

    Timer {
        id: hideTimer
        onTriggered: snack.close()
    }
}
