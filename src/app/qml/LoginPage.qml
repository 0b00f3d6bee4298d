import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Placeholder until the screen itself is built: the title bar, the restaurant and the
// messages of the application state.
Page {
    objectName: "loginPage"
    background: Rectangle { color: Theme.background }
    header: AppTitleBar {
        title: shell.title
        subtitle: shell.restaurantName
    }

    AppCard {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacing, 480)

        ColumnLayout {
            width: parent.width
            spacing: Theme.spacing

            Label {
                objectName: "loginTitle"
                text: shell.strings["loginTitle"] || ""
                font.pixelSize: Theme.titleSize
                font.bold: true
                color: Theme.textColor
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
            }
            Label {
                objectName: "loginError"
                text: shell.error
                visible: text.length > 0
                color: Theme.error
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
            }
            Label {
                objectName: "loginNotice"
                text: shell.notice
                visible: text.length > 0
                color: Theme.textMuted
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
}
