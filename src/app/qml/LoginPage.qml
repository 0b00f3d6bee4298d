import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Placeholder until the screen itself is built: title and restaurant only.
Page {
    objectName: "loginPage"
    background: Rectangle { color: Theme.background }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Theme.spacing

        Label {
            objectName: "loginTitle"
            Layout.alignment: Qt.AlignHCenter
            text: shell.strings["loginTitle"] || ""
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
            objectName: "loginError"
            Layout.alignment: Qt.AlignHCenter
            text: shell.error
            visible: text.length > 0
            color: Theme.error
        }
        Label {
            objectName: "loginNotice"
            Layout.alignment: Qt.AlignHCenter
            text: shell.notice
            visible: text.length > 0
            color: Theme.onSurfaceVariant
        }
    }
}
