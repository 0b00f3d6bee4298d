import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// Tickets of this terminal that did not print, printer by printer with the reason, and the
// printers that warn (paper running low): "Réessayer" for everyone, the print queue for those
// allowed to open it. Hidden while there is nothing to say.
Rectangle {
    id: notice
    required property PrintNoticeViewModel model
    // The print queue screen was asked for.
    signal queueRequested()

    visible: model.shown
    // Read out by screen readers when it comes and as it changes: the title, then each printer.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: model.shown ? [model.title].concat(model.rows.map(row => row.line)).join(". ") : ""
    color: model.failures ? Theme.errorContainer : Theme.warningContainer
    implicitHeight: visible ? content.implicitHeight + Theme.smallSpacing * 2 : 0

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.smallSpacing
        anchors.topMargin: Theme.smallSpacing
        anchors.bottomMargin: Theme.smallSpacing
        spacing: Theme.smallSpacing

        AppIcon {
            name: notice.model.failures ? "error" : "print"
            color: notice.model.failures ? Theme.textOnErrorContainer : Theme.warning
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                objectName: "printNoticeTitle"
                text: notice.model.title
                font.bold: true
                color: Theme.textOnErrorContainer
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Repeater {
                model: notice.model.rows
                delegate: Label {
                    objectName: "printNoticeRow"
                    required property var modelData
                    text: modelData.line
                    color: Theme.textOnErrorContainer
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
        }
        Button {
            Accessible.onPressAction: clicked()
            objectName: "printNoticeRetry"
            visible: notice.model.failures
            enabled: !notice.model.retrying
            text: shell.strings["retry"] || ""
            flat: true
            font.capitalization: Font.MixedCase
            Layout.alignment: Qt.AlignVCenter
            onClicked: notice.model.retry()
        }
        Button {
            Accessible.onPressAction: clicked()
            objectName: "printNoticeQueue"
            visible: notice.model.queueLinkVisible
            text: shell.strings["printQueueLabel"] || ""
            flat: true
            font.capitalization: Font.MixedCase
            Layout.alignment: Qt.AlignVCenter
            onClicked: notice.queueRequested()
        }
    }
}
