import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// Details of the held update: its text, the download progress, the failure, and the install or
// retry action (the install here works also while the application is busy).
Dialog {
    id: dialog
    objectName: "updateDetails"
    property UpdateGateViewModel model

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 2 * Theme.spacing : 420)
    modal: true
    title: model ? model.detailsTitle : ""

    ColumnLayout {
        width: parent.width
        spacing: Theme.smallSpacing

        Label {
            objectName: "updateDetailsText"
            text: dialog.model ? dialog.model.bannerText : ""
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        RowLayout {
            visible: dialog.model && dialog.model.detailsProgressVisible
            Layout.fillWidth: true
            ProgressBar {
                value: dialog.model ? dialog.model.progress : 0
                Layout.fillWidth: true
            }
            Label {
                objectName: "updateDetailsPercent"
                text: dialog.model ? dialog.model.progressText : ""
            }
        }
        Label {
            objectName: "updateDetailsError"
            visible: text.length > 0
            text: dialog.model ? dialog.model.errorText : ""
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
    }

    footer: Item {
        implicitHeight: actions.implicitHeight + 2 * Theme.smallSpacing
        RowLayout {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: Theme.smallSpacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.smallSpacing
            Button {
                Accessible.onPressAction: clicked()
                objectName: "updateDetailsClose"
                flat: true
                text: dialog.model ? dialog.model.labels["close"] : ""
                onClicked: dialog.close()
            }
            Button {
                Accessible.onPressAction: clicked()
                objectName: "updateDetailsAction"
                visible: dialog.model && dialog.model.detailsAction !== ""
                highlighted: true
                text: dialog.model ? dialog.model.labels[dialog.model.detailsAction === "install" ? "installAction" : "retry"] : ""
                onClicked: {
                    dialog.close()
                    dialog.model.runDetailsAction()
                }
            }
        }
    }
}
