import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Placeholder until the screen itself is built: title and restaurant only.
Page {
    objectName: "homePage"
    background: Rectangle { color: Theme.background }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Theme.spacing

        Label {
            objectName: "homeTitle"
            Layout.alignment: Qt.AlignHCenter
            text: shell.strings["tables"] || ""
            font.pixelSize: Theme.titleSize
            font.bold: true
            color: Theme.onSurface
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: shell.restaurantName
            visible: text.length > 0
            color: Theme.onSurfaceVariant
        }
        Label {
            objectName: "homeError"
            Layout.alignment: Qt.AlignHCenter
            text: shell.error
            visible: text.length > 0
            color: Theme.error
        }
        Label {
            objectName: "homeNotice"
            Layout.alignment: Qt.AlignHCenter
            text: shell.notice
            visible: text.length > 0
            color: Theme.onSurfaceVariant
        }
    }
}
