import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

// The updates screen: versions, maintenance window, the available or pending update, the
// downloaded files and the published history. Opened with updates.openScreen().
Page {
    id: page
    objectName: "updatesPage"
    property alias services: screen.services
    property alias settings: screen.settings
    property alias labelsLocale: screen.locale
    readonly property var labels: screen.labels
    signal back()

    UpdatesScreenViewModel {
        id: screen
        objectName: "updatesScreenModel"
    }

    background: Rectangle { color: Theme.background }
    header: AppTitleBar {
        title: page.labels["title"] || ""
        backVisible: true
        scrolledUnder: !body.atYBeginning
        onBack: page.back()
        ToolButton {
            Accessible.onPressAction: clicked()
            objectName: "updatesRefresh"
            enabled: screen.refreshEnabled
            onClicked: screen.load()
            ToolTip.visible: hovered
            ToolTip.text: page.labels["refresh"] || ""
            Accessible.name: ToolTip.text
            contentItem: AppIcon { name: "refresh"; size: 22; color: parent.enabled ? Theme.textColor : Theme.disabledContent }
        }
    }
    Keys.onBackPressed: page.back()
    Keys.onEscapePressed: page.back()
    Component.onCompleted: forceActiveFocus()

    // The page below gets no taps or wheel turns through this one.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        // Keeps clicks and the wheel from the page underneath: no control of its own.
        Accessible.ignored: true
        onWheel: (wheel) => wheel.accepted = true
    }

    BusyIndicator {
        objectName: "updatesLoading"
        anchors.centerIn: parent
        visible: screen.loading
        running: visible
    }

    Flickable {
        id: body
        objectName: "updatesBody"
        anchors.fill: parent
        visible: !screen.loading
        contentHeight: column.implicitHeight + 2 * Theme.spacing
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Theme.spacing
            y: Theme.spacing
            width: Math.min(body.width - 2 * Theme.spacing, 760)
            spacing: Theme.spacing

            // 1. Versions and the maintenance window.
            AppCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.smallSpacing
                    UpdateInfoRow {
                        icon: "device"
                        label: page.labels["installedVersion"] || ""
                        value: screen.installedText
                        valueName: "updatesInstalledValue"
                    }
                    UpdateInfoRow {
                        icon: "update"
                        label: page.labels["latestVersion"] || ""
                        value: screen.latestText
                        valueName: "updatesLatestValue"
                        highlighted: screen.latestHighlighted
                    }
                    UpdateInfoRow {
                        visible: screen.windowVisible
                        icon: "schedule"
                        label: page.labels["updateWindow"] || ""
                        value: screen.windowText
                        valueName: "updatesWindowValue"
                    }
                }
            }

            // 2. The message.
            Rectangle {
                objectName: "updatesMessage"
                visible: screen.message.length > 0
                Layout.fillWidth: true
                implicitHeight: messageRow.implicitHeight + 2 * Theme.smallSpacing
                color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.08)
                RowLayout {
                    id: messageRow
                    anchors.fill: parent
                    anchors.margins: Theme.smallSpacing
                    spacing: Theme.smallSpacing
                    AppIcon { name: "error"; color: Theme.error }
                    Label {
                        objectName: "updatesMessageText"
                        text: screen.message
                        color: Theme.error
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
            }

            // While an installation started here runs: what it is doing (sending the queued
            // work first, then opening the installer).
            RowLayout {
                objectName: "updatesInstallStep"
                visible: screen.installStep.length > 0
                Layout.fillWidth: true
                spacing: Theme.smallSpacing
                BusyIndicator {
                    running: parent.visible
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                }
                Label {
                    objectName: "updatesInstallStepText"
                    text: screen.installStep
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            // 3. The status block.
            AppCard {
                objectName: "updatesAvailableCard"
                visible: screen.status === "available"
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.smallSpacing
                    RowLayout {
                        spacing: Theme.smallSpacing
                        Layout.fillWidth: true
                        AppIcon { name: "update"; color: Theme.primary }
                        Label {
                            objectName: "updatesAvailableTitle"
                            text: screen.availableCard.title || ""
                            font.bold: true
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        visible: text.length > 0
                        text: screen.availableCard.notes || ""
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: text.length > 0
                        text: screen.availableCard.subtitle || ""
                        color: Theme.textMuted
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        visible: screen.availableCard.progressVisible || false
                        Layout.fillWidth: true
                        ProgressBar {
                            value: screen.availableCard.progress || 0
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "updatesAvailablePercent"
                            text: screen.availableCard.progressText || ""
                        }
                    }
                    Button {
                        Accessible.onPressAction: clicked()
                        objectName: "updatesAvailableButton"
                        highlighted: true
                        Layout.fillWidth: true
                        enabled: screen.availableCard.buttonEnabled || false
                        onClicked: screen.installLatest()
                        contentItem: ButtonContent {
                            text: screen.availableCard.buttonText || ""
                            iconName: "download"
                            color: parent.enabled ? Theme.textOnPrimary : Theme.disabledContent
                        }
                    }
                }
            }
            AppCard {
                objectName: "updatesPendingCard"
                visible: screen.status === "pending"
                Layout.fillWidth: true
                background: Rectangle { color: Theme.secondaryContainer; border.width: 1; border.color: Theme.outlineVariant }
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.smallSpacing
                    Label {
                        objectName: "updatesPendingTitle"
                        text: screen.pendingCard.title || ""
                        font.bold: true
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: text.length > 0
                        text: screen.pendingCard.subtitle || ""
                        color: Theme.textMuted
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Button {
                        Accessible.onPressAction: clicked()
                        objectName: "updatesPendingButton"
                        highlighted: true
                        Layout.fillWidth: true
                        enabled: screen.pendingCard.buttonEnabled || false
                        Accessible.name: screen.pendingCard.buttonText || ""
                        onClicked: screen.installPending()
                        contentItem: ButtonContent {
                            text: screen.pendingCard.buttonText || ""
                            iconName: "install"
                            color: parent.enabled ? Theme.textOnPrimary : Theme.disabledContent
                        }
                    }
                }
            }
            Rectangle {
                objectName: "updatesUpToDate"
                visible: screen.status === "upToDate"
                Layout.fillWidth: true
                implicitHeight: upToDateRow.implicitHeight + 2 * Theme.spacing
                color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.1)
                RowLayout {
                    id: upToDateRow
                    anchors.fill: parent
                    anchors.margins: Theme.spacing
                    spacing: Theme.smallSpacing
                    AppIcon { name: "checkCircle"; color: Theme.success }
                    Label {
                        text: page.labels["upToDate"] || ""
                        color: Theme.success
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
            }

            // 4. Downloaded files.
            Label {
                text: page.labels["downloadedFiles"] || ""
                font.pixelSize: 18
                font.bold: true
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.topMargin: Theme.smallSpacing
            }
            Label {
                objectName: "updatesNoArtifact"
                visible: screen.artifactCards.length === 0
                text: page.labels["noDownloadedFile"] || ""
                color: Theme.textMuted
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Repeater {
                model: screen.artifactCards
                AppCard {
                    id: artifactCard
                    objectName: "updatesArtifact" + index
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.smallSpacing
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                Label {
                                    text: artifactCard.modelData.title
                                    font.bold: true
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                    Layout.fillWidth: true
                                }
                                Label {
                                    visible: text.length > 0
                                    text: artifactCard.modelData.subtitle
                                    font.pixelSize: 13
                                    color: Theme.textMuted
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                    Layout.fillWidth: true
                                }
                            }
                            ToolButton {
                                Accessible.onPressAction: clicked()
                                objectName: "updatesArtifactDelete" + artifactCard.index
                                enabled: artifactCard.modelData.deleteEnabled
                                onClicked: screen.requestDelete(index)
                                ToolTip.visible: hovered
                                ToolTip.text: page.labels["delete"] || ""
                                Accessible.name: ToolTip.text
                                contentItem: AppIcon { name: "delete"; color: parent.enabled ? Theme.error : Theme.disabledContent }
                            }
                        }
                        Button {
                            Accessible.onPressAction: clicked()
                            objectName: "updatesArtifactInstall" + artifactCard.index
                            highlighted: true
                            Layout.fillWidth: true
                            enabled: artifactCard.modelData.installEnabled
                            Accessible.name: artifactCard.modelData.installText
                            onClicked: screen.installArtifact(index)
                            contentItem: ButtonContent {
                                text: artifactCard.modelData.installText
                                iconName: "install"
                                color: parent.enabled ? Theme.textOnPrimary : Theme.disabledContent
                            }
                        }
                    }
                }
            }

            // 5. Published history.
            Label {
                text: page.labels["versionHistory"] || ""
                font.pixelSize: 18
                font.bold: true
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.topMargin: Theme.smallSpacing
            }
            Label {
                objectName: "updatesNoRelease"
                visible: screen.releaseCards.length === 0
                text: page.labels["noPublishedVersion"] || ""
                color: Theme.textMuted
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Repeater {
                model: screen.releaseCards
                AppCard {
                    id: releaseCard
                    objectName: "updatesRelease" + index
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.smallSpacing
                        RowLayout {
                            spacing: Theme.smallSpacing
                            Layout.fillWidth: true
                            AppIcon {
                                name: releaseCard.modelData.installed ? "checkCircle" : "update"
                                color: releaseCard.modelData.installed ? Theme.success : Theme.primary
                            }
                            Label {
                                text: releaseCard.modelData.title
                                font.bold: true
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "updatesReleaseInstalled" + releaseCard.index
                                visible: releaseCard.modelData.installed
                                text: page.labels["installed"] || ""
                                font.pixelSize: 12
                                color: Theme.success
                                padding: 4
                                background: Rectangle { color: "transparent"; border.width: 1; border.color: Theme.success }
                            }
                        }
                        Label {
                            visible: text.length > 0
                            text: releaseCard.modelData.notes
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            visible: text.length > 0
                            text: releaseCard.modelData.subtitle
                            color: Theme.textMuted
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        OutlinedButton {
                            objectName: "updatesReleaseInstall" + releaseCard.index
                            visible: releaseCard.modelData.buttonVisible
                            enabled: releaseCard.modelData.buttonEnabled
                            text: releaseCard.modelData.buttonText
                            iconName: "install"
                            Layout.fillWidth: true
                            onClicked: screen.installRelease(index)
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "updatesDeleteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 2 * Theme.spacing : 420)
        modal: true
        visible: screen.deleteConfirmationOpen
        title: page.labels["deleteConfirmTitle"] || ""
        onClosed: screen.cancelDelete()

        Label {
            width: parent.width
            text: page.labels["deleteConfirmBody"] || ""
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        footer: Item {
            implicitHeight: deleteActions.implicitHeight + 2 * Theme.smallSpacing
            RowLayout {
                id: deleteActions
                anchors.right: parent.right
                anchors.rightMargin: Theme.smallSpacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.smallSpacing
                Button {
                    Accessible.onPressAction: clicked()
                    objectName: "updatesDeleteCancel"
                    flat: true
                    text: page.labels["cancel"] || ""
                    onClicked: screen.cancelDelete()
                }
                Button {
                    Accessible.onPressAction: clicked()
                    objectName: "updatesDeleteConfirm"
                    highlighted: true
                    text: page.labels["delete"] || ""
                    onClicked: screen.confirmDelete()
                }
            }
        }
    }
}
