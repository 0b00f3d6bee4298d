import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The payment of one order: method chips, for cash the amount received and the change, and
// the confirmation. Answers through `finished` whether the payment was completed.
BottomSheet {
    id: sheet
    property PaymentViewModel payment: null
    signal finished(bool paid, string note)

    function openFor(order) {
        if (payment)
            payment.destroy()
        payment = paymentComponent.createObject(sheet, { "services": screens, "order": order })
        open()
    }

    neededHeight: content.implicitHeight + Theme.spacing
    // A payment on its way is seen to its end: its receipts print only while the sheet is open.
    closePolicy: payment && payment.paying ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    interactive: !(payment && payment.paying)
    onOpened: if (payment && payment.isCash) receivedField.forceActiveFocus()
    // Dismissing the sheet answers false; a completed payment has answered already.
    onClosed: if (payment) payment.dismiss()

    Component {
        id: paymentComponent
        PaymentViewModel {
            objectName: "paymentViewModel"
            onCloseRequested: sheet.close()
            onFinished: (paid, note) => {
                sheet.finished(paid, note)
                destroy()
            }
        }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.smallSpacing
        Keys.onReturnPressed: if (sheet.payment) sheet.payment.pay()
        Keys.onEnterPressed: if (sheet.payment) sheet.payment.pay()

        Label {
            text: shell.strings["checkout"] || ""
            font.pixelSize: 20
            font.bold: true
            color: Theme.textColor
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            objectName: "paymentDetail"
            text: sheet.payment ? sheet.payment.detailText : ""
            color: Theme.textMuted
            font.pixelSize: 13
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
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
                objectName: "paymentTotal"
                text: sheet.payment ? sheet.payment.totalText : ""
                font.pixelSize: 24
                font.bold: true
                color: Theme.textColor
            }
        }
        Label {
            text: shell.strings["paymentMethod"] || ""
            color: Theme.textMuted
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.topMargin: Theme.smallSpacing
        }
        Flow {
            visible: sheet.payment ? !sheet.payment.noMethodsVisible : false
            spacing: Theme.smallSpacing
            Layout.fillWidth: true
            Repeater {
                model: sheet.payment ? sheet.payment.methods : []
                delegate: CategoryChip {
                    required property var modelData
                    objectName: "method_" + modelData.key
                    text: modelData.label
                    checked: modelData.selected
                    onClicked: sheet.payment.selectMethod(modelData.key)
                }
            }
        }
        Label {
            objectName: "noPaymentMethods"
            visible: sheet.payment ? sheet.payment.noMethodsVisible : false
            text: shell.strings["noPaymentMethods"] || ""
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        RowLayout {
            visible: sheet.payment ? sheet.payment.isCash : false
            spacing: Theme.smallSpacing
            Layout.fillWidth: true
            Layout.topMargin: Theme.smallSpacing
            AppTextField {
                id: receivedField
                objectName: "receivedField"
                label: shell.strings["amountReceived"] || ""
                text: sheet.payment ? sheet.payment.received : ""
                validator: RegularExpressionValidator { regularExpression: /[0-9.,]*/ }
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onTextEdited: sheet.payment.received = text
                onAccepted: sheet.payment.pay()
                Layout.fillWidth: true
            }
            Button {
                Accessible.onPressAction: clicked()
                objectName: "exactAmountButton"
                text: shell.strings["exactAmount"] || ""
                flat: true
                topInset: 0
                bottomInset: 0
                implicitHeight: Theme.buttonHeight
                font.capitalization: Font.MixedCase
                onClicked: sheet.payment.exactAmount()
                Layout.alignment: Qt.AlignBottom
            }
        }
        RowLayout {
            visible: sheet.payment ? sheet.payment.isCash : false
            Layout.fillWidth: true
            Label {
                text: shell.strings["change"] || ""
                color: Theme.textColor
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: "changeAmount"
                text: sheet.payment ? sheet.payment.changeText : ""
                font.pixelSize: 18
                font.bold: true
                color: sheet.payment && sheet.payment.changeNegative ? Theme.error : Theme.textColor
            }
        }
        // The message has its room whether it shows or not, at least that of "Montant
        // insuffisant." in the sheet's language: its coming and going neither grows the sheet
        // upward under the pointer nor moves the buttons. (An empty label is not a measure: it
        // is a line of the Latin font, taller than an Arabic line.)
        Item {
            implicitHeight: Math.max(errorRoomLabel.implicitHeight, errorLabel.visible ? errorLabel.implicitHeight : 0)
            Layout.fillWidth: true
            Label {
                id: errorRoomLabel
                visible: false
                width: parent.width
                text: shell.strings["insufficientAmount"] || ""
                wrapMode: Text.Wrap
            }
            Label {
                id: errorLabel
                objectName: "paymentError"
                width: parent.width
                visible: sheet.payment ? sheet.payment.errorVisible : false
                text: sheet.payment ? sheet.payment.error : ""
                color: Theme.error
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        Button {
            Accessible.onPressAction: clicked()
            id: confirmButton
            objectName: "confirmPaymentButton"
            text: shell.strings["confirmPayment"] || ""
            highlighted: true
            enabled: sheet.payment ? sheet.payment.confirmEnabled : false
            topInset: 0
            bottomInset: 0
            implicitHeight: Theme.buttonHeight
            font.capitalization: Font.MixedCase
            contentItem: ButtonContent {
                text: confirmButton.text
                iconName: "payments"
                busy: sheet.payment ? sheet.payment.paying : false
                font: confirmButton.font
                color: confirmButton.enabled ? Theme.textOnPrimary : Theme.disabledContent
            }
            onClicked: sheet.payment.pay()
            Layout.fillWidth: true
            Layout.topMargin: Theme.smallSpacing
        }
    }
}
