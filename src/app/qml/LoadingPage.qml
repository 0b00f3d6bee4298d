import QtQuick
import QtQuick.Controls

Page {
    objectName: "loadingPage"
    background: Rectangle { color: Theme.background }

    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: true
    }
}
