import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The ticket numbering page: order references made by the backend or by this terminal. The
// setting is shared by every terminal, so it changes through the backend.
Page {
    id: page
    objectName: "ticketSettingsPage"
    signal message(string text, int durationMs)
    signal closeRequested()
    background: Rectangle { color: Theme.background }

    TicketSettingsViewModel {
        id: numbering
        objectName: "ticketSettingsViewModel"
        services: screens
        onMessage: (text, durationMs) => page.message(text, durationMs)
    }
    Component.onDestruction: numbering.close()

    header: AppTitleBar {
        title: shell.strings["ticketNumbering"] || ""
        backVisible: true
        onBack: page.closeRequested()
    }

    CenteredContent {
        anchors.fill: parent
        maxContentWidth: 560

        RowLayout {
            spacing: -1
            enabled: !numbering.saving
            Layout.fillWidth: true
            ButtonGroup { id: modeGroup }
            SegmentButton {
                objectName: "ticketModeServer"
                text: shell.strings["ticketNumberingServer"] || ""
                ButtonGroup.group: modeGroup
                checked: numbering.mode === "server"
                onClicked: numbering.choose("server")
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            SegmentButton {
                objectName: "ticketModeLocal"
                text: shell.strings["ticketNumberingLocal"] || ""
                ButtonGroup.group: modeGroup
                checked: numbering.mode === "local"
                onClicked: numbering.choose("local")
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
        Label {
            objectName: "ticketNumberingHint"
            text: shell.strings["ticketNumberingHint"] || ""
            color: Theme.textMuted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        ProgressBar {
            objectName: "ticketSavingBar"
            visible: numbering.saving
            indeterminate: true
            Layout.fillWidth: true
        }
        Label {
            objectName: "ticketNumberingError"
            visible: numbering.errorVisible
            text: numbering.error
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
    }
}
