import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The profile tab: who is signed in, the language, the terminal's settings and maintenance
// pages as the profile may reach them, and the three ways to leave, each behind a confirmation.
// The pages open above the home screen through `pageRequested`.
FocusScope {
    id: tab
    signal pageRequested(string page)
    signal message(string text, int durationMs)

    ProfileViewModel {
        id: profile
        objectName: "profileViewModel"
        services: screens
        onMessage: (text, durationMs) => tab.message(text, durationMs)
        onQueuedOrdersQuestion: (kind, text) => {
            queuedOrdersDialog.kind = kind
            queuedOrdersDialog.text = text
            queuedOrdersDialog.open()
        }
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
                    objectName: "productImagesEntry"
                    visible: profile.settingsVisible
                    iconName: "picture"
                    title: shell.strings["showProductImages"] || ""
                    onClicked: profile.setShowProductImages(!profile.showProductImages)
                    Layout.fillWidth: true
                    Switch {
                        objectName: "productImagesSwitch"
                        Accessible.name: shell.strings["showProductImages"] || ""
                        checked: profile.showProductImages
                        onToggled: {
                            profile.setShowProductImages(checked)
                            checked = Qt.binding(() => profile.showProductImages)
                        }
                    }
                }
                StartupSwitch {
                    objectName: "startupEntry"
                    visible: profile.settingsVisible
                    Layout.fillWidth: true
                }
                SettingsRow {
                    objectName: "updatesEntry"
                    iconName: "update"
                    title: profile.updatesTitle
                    subtitle: profile.updatesSubtitle
                    // The updates screen opens over every page, as the update banner opens it.
                    onClicked: if (updates) updates.openScreen()
                    Layout.fillWidth: true
                }
                SettingsRow {
                    objectName: "printQueueEntry"
                    visible: profile.printQueueVisible
                    iconName: "print"
                    title: shell.strings["printQueueLabel"] || ""
                    subtitle: shell.strings["printQueueSubtitle"] || ""
                    onClicked: tab.pageRequested("PrintQueuePage")
                    Layout.fillWidth: true
                }
                SettingsRow {
                    objectName: "printerSettingsEntry"
                    visible: profile.settingsVisible
                    iconName: "print"
                    title: shell.strings["labelPrinter"] || ""
                    onClicked: tab.pageRequested("LabelSettingsPage")
                    Layout.fillWidth: true
                }
                SettingsRow {
                    objectName: "ticketNumberingEntry"
                    visible: profile.settingsVisible
                    iconName: "ticket"
                    title: shell.strings["ticketNumbering"] || ""
                    onClicked: tab.pageRequested("TicketSettingsPage")
                    Layout.fillWidth: true
                }
                SettingsRow {
                    objectName: "closeSessionEntry"
                    visible: profile.closeSessionVisible
                    iconName: "clockLock"
                    title: shell.strings["closeSession"] || ""
                    onClicked: closeSessionDialog.open()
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

        // The orders queued by other staff members, for a manager to send or discard.
        AppCard {
            objectName: "keptOrdersCard"
            visible: profile.keptOrdersVisible
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: Theme.smallSpacing
                Label {
                    objectName: "keptOrdersTitle"
                    text: profile.keptOrdersTitle
                    font.bold: true
                    color: Theme.textColor
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Repeater {
                    model: profile.keptOrders
                    delegate: Label {
                        required property var modelData
                        objectName: "keptOrderRow"
                        text: modelData.text
                        color: Theme.textMuted
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    spacing: Theme.smallSpacing
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Button {
                        Accessible.onPressAction: clicked()
                        objectName: "discardKeptOrdersButton"
                        text: shell.strings["discard"] || ""
                        flat: true
                        enabled: !profile.keptOrdersBusy
                        font.capitalization: Font.MixedCase
                        onClicked: discardKeptDialog.open()
                    }
                    Button {
                        Accessible.onPressAction: clicked()
                        objectName: "sendKeptOrdersButton"
                        text: shell.strings["sendKeptOrders"] || ""
                        highlighted: true
                        enabled: !profile.keptOrdersBusy
                        font.capitalization: Font.MixedCase
                        onClicked: profile.sendKeptOrders()
                    }
                }
            }
        }

        OutlinedButton {
            objectName: "logoutButton"
            text: shell.strings["logout"] || ""
            iconName: "logout"
            enabled: !profile.leaving
            onClicked: logoutDialog.open()
            Layout.fillWidth: true
        }

        VersionLabel {
            Layout.fillWidth: true
        }
    }

    ConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        namePrefix: "logout"
        title: shell.strings["logout"] || ""
        text: shell.strings["confirmSignOut"] || ""
        acceptText: shell.strings["logout"] || ""
        onAccepted: profile.logout()
    }
    // Orders of this person are still queued: staying is the default.
    ConfirmDialog {
        id: queuedOrdersDialog
        objectName: "queuedOrdersDialog"
        namePrefix: "queuedOrders"
        property string kind: "logout"
        title: kind === "closeSession" ? (shell.strings["closeSession"] || "") : (shell.strings["logout"] || "")
        cancelText: shell.strings["stay"] || ""
        cancelIsDefault: true
        acceptText: shell.strings["leaveAnyway"] || ""
        onAccepted: profile.leaveAnyway(kind)
    }
    ConfirmDialog {
        id: discardKeptDialog
        objectName: "discardKeptDialog"
        namePrefix: "discardKept"
        title: profile.keptOrdersTitle
        text: profile.discardKeptQuestion
        acceptText: shell.strings["discard"] || ""
        onAccepted: profile.discardKeptOrders()
    }
    ConfirmDialog {
        id: closeSessionDialog
        objectName: "closeSessionDialog"
        namePrefix: "closeSession"
        title: shell.strings["closeSession"] || ""
        text: shell.strings["confirmCloseSession"] || ""
        acceptText: shell.strings["closeSession"] || ""
        onAccepted: profile.closeSession()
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
