import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The details of one order in a resizable bottom sheet: its lines, note and total, the
// payment, the labels, and for a kiosk order its confirmation (with the table picker when it
// is eaten on the spot). Its messages go to `message`; the payment goes through `paymentRequested`
// and comes back through `paymentFinished`.
BottomSheet {
    id: sheet
    property OrderDetailsViewModel details: null
    signal message(string text, int durationMs)
    signal paymentRequested(var order)

    // Opens the sheet for an order; `lists` is reloaded after a payment, and after a kiosk
    // confirmation when `confirmationRefresh` is set.
    function openFor(order, lists, confirmationRefresh) {
        if (details)
            details.destroy()
        details = detailsComponent.createObject(sheet, { "services": screens, "orders": lists,
                                                         "refreshAfterConfirmation": confirmationRefresh,
                                                         "order": order })
        open()
    }
    function paymentFinished(paid, note) {
        if (details)
            details.paymentFinished(paid, note)
    }

    resizable: true
    startFraction: 0.6
    minFraction: 0.35
    maxFraction: 0.9
    // A result that comes back after the sheet closed is dropped.
    onClosed: if (details) details.close()

    Component {
        id: detailsComponent
        OrderDetailsViewModel {
            objectName: "orderDetailsViewModel"
            onMessage: (text, durationMs) => sheet.message(text, durationMs)
            onCloseRequested: sheet.close()
            onTablePickerRequested: tablePicker.openWith(tables)
        }
    }

    Flickable {
        id: area
        objectName: "orderDetailsArea"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + Theme.spacing
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: Theme.spacing
            width: area.width - 2 * Theme.spacing
            spacing: Theme.smallSpacing

            Label {
                text: shell.strings["orderDetails"] || ""
                font.pixelSize: 20
                font.bold: true
                color: Theme.textColor
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: "detailsSummary"
                text: sheet.details ? sheet.details.summaryText : ""
                color: Theme.textMuted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            OrderBadge {
                objectName: "detailsPaymentBadge"
                readonly property bool paid: sheet.details ? sheet.details.paid : false
                iconName: paid ? "check" : "payments"
                text: sheet.details ? sheet.details.paymentText : ""
                tint: paid ? Theme.statusPaid : Theme.statusAmber
            }

            // The kiosk block, with a bar at its start.
            Rectangle {
                objectName: "kioskBlock"
                visible: sheet.details ? sheet.details.kiosk : false
                color: Theme.kioskContainer
                implicitHeight: kioskColumn.implicitHeight + 2 * 12
                Layout.fillWidth: true
                Layout.topMargin: 4
                Rectangle {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 4
                    color: Theme.kioskBlue
                }
                ColumnLayout {
                    id: kioskColumn
                    anchors.fill: parent
                    anchors.margins: 12
                    anchors.leftMargin: 16
                    spacing: 6
                    RowLayout {
                        spacing: Theme.smallSpacing
                        Layout.fillWidth: true
                        AppIcon {
                            name: "store"
                            color: Theme.kioskDeepBlue
                        }
                        Label {
                            objectName: "kioskTitle"
                            text: sheet.details ? sheet.details.kioskTitle : ""
                            color: Theme.kioskDeepBlue
                            font.bold: true
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        objectName: "kioskStatus"
                        readonly property bool confirmed: sheet.details ? sheet.details.confirmed : false
                        text: sheet.details ? sheet.details.kioskStatusText : ""
                        color: confirmed ? Theme.statusPaid : Theme.statusAmber
                        font.bold: true
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Button {
                        Accessible.onPressAction: clicked()
                        id: confirmButton
                        objectName: "confirmKioskButton"
                        visible: sheet.details ? !sheet.details.confirmed : false
                        enabled: sheet.details ? !sheet.details.confirming : false
                        text: sheet.details ? sheet.details.confirmText : ""
                        highlighted: true
                        topInset: 0
                        bottomInset: 0
                        implicitHeight: Theme.buttonHeight
                        font.capitalization: Font.MixedCase
                        contentItem: ButtonContent {
                            text: confirmButton.text
                            iconName: "check"
                            busy: sheet.details ? sheet.details.confirming : false
                            font: confirmButton.font
                            color: Theme.textOnPrimary
                        }
                        onClicked: sheet.details.confirm()
                        Layout.fillWidth: true
                    }
                }
            }

            // The lines.
            Repeater {
                model: sheet.details ? sheet.details.lines : []
                delegate: RowLayout {
                    id: detailsLine
                    required property var modelData
                    required property int index
                    objectName: "detailsLine_" + index
                    spacing: Theme.smallSpacing
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Rectangle {
                        implicitWidth: 28
                        implicitHeight: 28
                        radius: 4
                        color: Theme.primaryContainer
                        Layout.alignment: Qt.AlignTop
                        Label {
                            anchors.centerIn: parent
                            text: detailsLine.modelData.quantity
                            font.bold: true
                            color: Theme.textOnPrimaryContainer
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label {
                            text: detailsLine.modelData.name
                            color: Theme.textColor
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            visible: text.length > 0
                            text: detailsLine.modelData.options
                            color: Theme.textMuted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        text: detailsLine.modelData.totalText
                        color: Theme.textColor
                        Layout.alignment: Qt.AlignTop
                    }
                }
            }

            Rectangle {
                visible: noteLabel.text.length > 0
                implicitHeight: 1
                color: Theme.outlineVariant
                Layout.fillWidth: true
                Layout.topMargin: 4
            }
            Label {
                id: noteLabel
                objectName: "detailsNote"
                visible: text.length > 0
                text: sheet.details ? sheet.details.noteText : ""
                color: Theme.textColor
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Rectangle {
                implicitHeight: 1
                color: Theme.outlineVariant
                Layout.fillWidth: true
                Layout.topMargin: 4
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: shell.strings["total"] || ""
                    color: Theme.textColor
                    font.pixelSize: Theme.bodySize
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "detailsTotal"
                    text: sheet.details ? sheet.details.totalText : ""
                    font.pixelSize: 22
                    font.bold: true
                    color: Theme.textColor
                }
            }
            Button {
                Accessible.onPressAction: clicked()
                id: payButton
                objectName: "detailsPayButton"
                visible: sheet.details ? sheet.details.payVisible : false
                text: sheet.details ? sheet.details.payText : ""
                highlighted: true
                topInset: 0
                bottomInset: 0
                implicitHeight: Theme.buttonHeight
                font.capitalization: Font.MixedCase
                contentItem: ButtonContent {
                    text: payButton.text
                    iconName: "payments"
                    font: payButton.font
                    color: Theme.textOnPrimary
                }
                onClicked: sheet.paymentRequested(sheet.details.order)
                Layout.fillWidth: true
                Layout.topMargin: Theme.smallSpacing
            }
            OutlinedButton {
                objectName: "detailsLabelsButton"
                visible: sheet.details ? sheet.details.printLabelsVisible : false
                text: shell.strings["printLabels"] || ""
                iconName: "print"
                onClicked: sheet.details.printLabels()
                Layout.fillWidth: true
            }
        }
    }

    KioskTablePicker {
        id: tablePicker
        objectName: "kioskTablePicker"
        onChosen: (tableId) => { if (sheet.details) sheet.details.chooseTable(tableId) }
    }
}
