import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// Pairs this terminal with a restaurant account: shows the code to enter in the client area
// while the view-model polls until a manager has confirmed it.
Page {
    objectName: "pairingPage"
    background: Rectangle { color: Theme.background }

    PairingViewModel {
        id: pairing
        objectName: "pairingViewModel"
        services: screens
    }

    CenteredContent {
        anchors.fill: parent
        maxContentWidth: 420

        IconTile {
            iconName: "link"
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "pairingTitle"
            text: shell.strings["pairingTitle"] || ""
            font.pixelSize: 26
            font.bold: true
            color: Theme.textColor
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            objectName: "pairingInstruction"
            text: shell.strings["pairingInstruction"] || ""
            font.pixelSize: Theme.bodySize
            color: Theme.textMuted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        BusyIndicator {
            objectName: "pairingLoading"
            visible: pairing.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Rectangle {
            objectName: "pairingCodeBox"
            visible: pairing.codeVisible
            color: Theme.surface
            radius: Theme.radius
            border.width: 1
            border.color: Theme.outlineVariant
            implicitHeight: codeColumn.implicitHeight + 2 * Theme.spacing
            Layout.fillWidth: true

            ColumnLayout {
                id: codeColumn
                anchors.fill: parent
                anchors.margins: Theme.spacing
                spacing: Theme.smallSpacing

                Label {
                    text: shell.strings["pairingCode"] || ""
                    color: Theme.textMuted
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "pairingCode"
                    text: pairing.code
                    font.pixelSize: 40
                    font.bold: true
                    font.letterSpacing: 8
                    color: Theme.textColor
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: Theme.smallSpacing
                    Layout.alignment: Qt.AlignHCenter

                    BusyIndicator {
                        objectName: "pairingWaitingIndicator"
                        running: pairing.codeVisible
                        padding: 0
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    Label {
                        objectName: "pairingWaiting"
                        text: shell.strings["pairingWaiting"] || ""
                        color: Theme.textMuted
                    }
                }
            }
        }
        Label {
            objectName: "pairingError"
            text: pairing.error
            visible: pairing.errorVisible
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        OutlinedButton {
            objectName: "pairingRetry"
            text: shell.strings["pairingRetry"] || ""
            iconName: "refresh"
            enabled: pairing.retryEnabled
            onClicked: pairing.retry()
            Layout.fillWidth: true
        }
    }
}
