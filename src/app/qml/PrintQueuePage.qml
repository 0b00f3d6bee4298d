import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

// The print queue page: every waiting or failed job with its status, attempts and last error,
// followed live while printing runs; pause, reload, retry or delete a job, relaunch every job,
// clear the queue, and the picture of what a job will print. Opened over the home screen.
Page {
    id: page
    objectName: "printQueuePage"
    signal message(string text, int durationMs)
    signal closeRequested()
    background: Rectangle { color: Theme.background }

    PrintQueueViewModel {
        id: queue
        objectName: "printQueueViewModel"
        services: screens
        onMessage: (text, durationMs) => page.message(text, durationMs)
    }
    Component.onDestruction: queue.close()

    header: AppTitleBar {
        title: shell.strings["printQueueLabel"] || ""
        backVisible: true
        scrolledUnder: jobList.contentY > jobList.originY
        onBack: page.closeRequested()

        ToolButton {
            Accessible.onPressAction: clicked()
            objectName: "pauseButton"
            enabled: !queue.busy && queue.loaded
            implicitWidth: 48
            implicitHeight: 48
            ToolTip.visible: hovered
            ToolTip.text: queue.pauseToolTip
            Accessible.name: ToolTip.text
            contentItem: AppIcon {
                name: queue.paused ? "play" : "pause"
                size: 22
                color: parent.enabled ? Theme.textColor : Theme.disabledContent
            }
            onClicked: queue.togglePause()
        }
        ToolButton {
            Accessible.onPressAction: clicked()
            objectName: "reloadButton"
            enabled: !queue.busy
            implicitWidth: 48
            implicitHeight: 48
            ToolTip.visible: hovered
            ToolTip.text: shell.strings["refresh"] || ""
            Accessible.name: ToolTip.text
            contentItem: AppIcon {
                name: "refresh"
                size: 22
                color: parent.enabled ? Theme.textColor : Theme.disabledContent
            }
            onClicked: queue.reload()
        }
    }

    BusyIndicator {
        objectName: "printQueueLoading"
        anchors.centerIn: parent
        visible: !queue.loaded && queue.loadError.length === 0
        running: visible
    }
    Label {
        objectName: "printQueueLoadError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: queue.loadError.length > 0
        text: queue.loadError
        color: Theme.error
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    ColumnLayout {
        anchors.fill: parent
        visible: queue.loaded
        spacing: 0

        Rectangle {
            objectName: "pausedBanner"
            visible: queue.paused
            color: Theme.primaryContainer
            implicitHeight: pausedText.implicitHeight + 2 * Theme.spacing
            Layout.fillWidth: true
            Label {
                id: pausedText
                anchors.fill: parent
                anchors.margins: Theme.spacing
                text: shell.strings["queuePausedLabel"] || ""
                color: Theme.textOnPrimaryContainer
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "noPendingTicket"
                anchors.centerIn: parent
                visible: queue.empty
                text: shell.strings["noPendingTicket"] || ""
                color: Theme.textMuted
                font.pixelSize: Theme.bodySize
            }

            ListView {
                id: jobList
                objectName: "jobList"
                anchors.fill: parent
                anchors.topMargin: Theme.spacing
                visible: !queue.empty
                clip: true
                spacing: Theme.smallSpacing
                model: queue.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: AppCard {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "jobCard_" + index
                    x: (jobList.width - width) / 2
                    width: Math.min(jobList.width - 2 * Theme.spacing, 720)
                    padding: Theme.smallSpacing

                    RowLayout {
                        width: parent.width
                        spacing: Theme.smallSpacing

                        AppIcon {
                            name: card.modelData.icon
                            size: 24
                            color: card.modelData.failed ? Theme.error : Theme.primary
                            Layout.leftMargin: Theme.smallSpacing
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 4
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Label {
                                objectName: "jobTitle_" + card.index
                                text: card.modelData.title
                                font.pixelSize: Theme.bodySize
                                font.bold: true
                                color: Theme.textColor
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "jobSubtitle_" + card.index
                                text: card.modelData.subtitle
                                color: card.modelData.failed ? Theme.error : Theme.textMuted
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                        }
                        ToolButton {
                            Accessible.onPressAction: clicked()
                            objectName: "jobPicture_" + card.index
                            implicitWidth: 44
                            implicitHeight: 44
                            ToolTip.visible: hovered
                            ToolTip.text: shell.strings["preview"] || ""
                            Accessible.name: ToolTip.text
                            contentItem: AppIcon { name: "preview"; size: 22; color: Theme.textColor }
                            onClicked: pictureDialog.showJob(card.modelData.id)
                        }
                        ToolButton {
                            Accessible.onPressAction: clicked()
                            objectName: "jobRetry_" + card.index
                            enabled: !queue.busy
                            implicitWidth: 44
                            implicitHeight: 44
                            ToolTip.visible: hovered
                            ToolTip.text: shell.strings["retry"] || ""
                            Accessible.name: ToolTip.text
                            contentItem: AppIcon {
                                name: "retry"
                                size: 22
                                color: parent.enabled ? Theme.primary : Theme.disabledContent
                            }
                            onClicked: queue.retry(card.modelData.id)
                        }
                        ToolButton {
                            Accessible.onPressAction: clicked()
                            objectName: "jobDelete_" + card.index
                            enabled: !queue.busy
                            implicitWidth: 44
                            implicitHeight: 44
                            ToolTip.visible: hovered
                            ToolTip.text: shell.strings["deleteLabel"] || ""
                            Accessible.name: ToolTip.text
                            contentItem: AppIcon {
                                name: "delete"
                                size: 22
                                color: parent.enabled ? Theme.error : Theme.disabledContent
                            }
                            onClicked: queue.remove(card.modelData.id)
                        }
                    }
                }
                footer: Item { height: Theme.spacing }
            }
        }
    }

    footer: ToolBar {
        visible: queue.loaded
        implicitHeight: Theme.buttonHeight + 2 * Theme.smallSpacing
        background: Rectangle {
            color: Theme.surface
            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 1
                color: Theme.outlineVariant
            }
        }
        RowLayout {
            // As wide as the cards above it.
            width: Math.min(720, parent.width - 2 * Theme.spacing)
            anchors.centerIn: parent
            spacing: Theme.spacing
            OutlinedButton {
                objectName: "clearButton"
                text: shell.strings["clearLabel"] || ""
                iconName: "delete"
                enabled: queue.listActionsEnabled
                onClicked: clearDialog.open()
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            Button {
                Accessible.onPressAction: clicked()
                id: relaunchButton
                objectName: "relaunchButton"
                text: shell.strings["relaunch"] || ""
                highlighted: true
                enabled: queue.listActionsEnabled
                topInset: 0
                bottomInset: 0
                implicitHeight: Theme.buttonHeight
                contentItem: ButtonContent {
                    text: relaunchButton.text
                    iconName: "print"
                    busy: queue.busy
                    font: relaunchButton.font
                    color: relaunchButton.enabled ? Theme.textOnPrimary : Theme.disabledContent
                }
                onClicked: queue.retryAll()
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }

    ConfirmDialog {
        id: clearDialog
        objectName: "clearDialog"
        namePrefix: "clear"
        title: shell.strings["clearPrintQueue"] || ""
        text: "Tous les tickets en attente seront supprimés. Continuer ?"
        acceptText: shell.strings["clearLabel"] || ""
        onAccepted: queue.clear()
    }

    JobPictureDialog {
        id: pictureDialog
        objectName: "jobPictureDialog"
    }
}
