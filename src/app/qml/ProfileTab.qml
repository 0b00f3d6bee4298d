import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The profile tab as far as it goes for now: who is signed in, the language, the change of
// terminal and signing out, each ending behind a confirmation.
FocusScope {
    id: tab

    ProfileViewModel {
        id: profile
        objectName: "profileViewModel"
        services: screens
    }

    CenteredContent {
        anchors.fill: parent
        maxContentWidth: 560

        AppCard {
            Layout.fillWidth: true
            RowLayout {
                width: parent.width
                spacing: Theme.spacing
                Rectangle {
                    width: 56
                    height: 56
                    radius: 28
                    color: Theme.primaryContainer
                    Label {
                        objectName: "profileAvatar"
                        anchors.centerIn: parent
                        text: profile.avatarLetter
                        font.pixelSize: 24
                        font.bold: true
                        color: Theme.textOnPrimaryContainer
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        objectName: "profileName"
                        text: profile.name
                        font.pixelSize: 18
                        font.bold: true
                        color: Theme.textColor
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "profileRole"
                        text: profile.role
                        visible: text.length > 0
                        color: Theme.textMuted
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "profileRestaurant"
                        text: profile.restaurantName
                        visible: text.length > 0
                        color: Theme.textMuted
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
            }
        }

        AppCard {
            Layout.fillWidth: true
            padding: 0
            ColumnLayout {
                width: parent.width
                spacing: 0
                SettingsRow {
                    objectName: "languageEntry"
                    iconName: "language"
                    title: shell.strings["language"] || ""
                    trailingText: profile.localeLabel
                    onClicked: languageSheet.open()
                    Layout.fillWidth: true
                }
                SettingsRow {
                    objectName: "changeTerminalEntry"
                    visible: profile.changeTerminalVisible
                    iconName: "device"
                    title: shell.strings["changeServer"] || ""
                    onClicked: changeTerminalDialog.open()
                    Layout.fillWidth: true
                }
            }
        }

        OutlinedButton {
            objectName: "logoutButton"
            text: shell.strings["logout"] || ""
            iconName: "logout"
            onClicked: logoutDialog.open()
            Layout.fillWidth: true
        }
    }

    ConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        namePrefix: "logout"
        title: shell.strings["logout"] || ""
        text: shell.strings["confirmLeave"] || ""
        acceptText: shell.strings["logout"] || ""
        onAccepted: profile.logout()
    }
    ConfirmDialog {
        id: changeTerminalDialog
        objectName: "changeTerminalDialog"
        namePrefix: "changeTerminal"
        title: shell.strings["changeServer"] || ""
        text: shell.strings["pairingInstruction"] || ""
        acceptText: shell.strings["changeServer"] || ""
        onAccepted: profile.changeTerminal()
    }
    LanguageSheet {
        id: languageSheet
        objectName: "profileLanguageSheet"
        showCodes: false
        languages: profile.languages
        onChosen: (code) => profile.chooseLanguage(code)
    }
}
