import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavelo

// What the order screen shows once an order is sent: its reference, and the choice between
// leaving the payment for later, printing its labels and checking out.
Dialog {
    id: sentPopup
    property OrderViewModel order
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Window.window ? Math.min(520, Window.window.width - 48) : 520
    modal: true
    focus: true
    contentWidth: availableWidth
    contentHeight: sentReferenceLabel.implicitHeight
    title: sentPopup.order ? sentPopup.order.sentTitle : ""
    // The queued order's title is a sentence: it wraps instead of being cut.
    header: Label {
        objectName: "sentTitle"
        text: sentPopup.title
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: 18
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        horizontalAlignment: Text.AlignLeft
    }
    Material.background: Theme.surface
    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.width: 1
        border.color: Theme.outlineVariant
    }
    // Dismissing the dialog answers "close".
    property string choice: "close"
    onAboutToShow: choice = "close"
    onClosed: order.chooseAfterSend(choice)

    Label {
        id: sentReferenceLabel
        objectName: "sentReference"
        width: sentPopup.availableWidth
        text: sentPopup.order ? sentPopup.order.sentReference : ""
        font.pixelSize: 18
        font.bold: true
        color: Theme.textColor
        horizontalAlignment: Text.AlignLeft
    }

    footer: Flow {
        layoutDirection: sentPopup.mirrored ? Qt.RightToLeft : Qt.LeftToRight
        spacing: Theme.smallSpacing
        padding: Theme.spacing
        Button {
            Accessible.onPressAction: clicked()
            objectName: "sentLater"
            text: shell.strings["payLater"] || ""
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: { sentPopup.choice = "close"; sentPopup.close() }
        }
        Button {
            Accessible.onPressAction: clicked()
            id: sentPrint
            objectName: "sentPrintLabels"
            visible: sentPopup.order ? sentPopup.order.sentPrintLabelsVisible : false
            text: shell.strings["printLabels"] || ""
            flat: true
            font.capitalization: Font.MixedCase
            contentItem: ButtonContent {
                text: sentPrint.text
                iconName: "print"
                font: sentPrint.font
                color: Theme.primary
            }
            onClicked: { sentPopup.choice = "print"; sentPopup.close() }
        }
        Button {
            Accessible.onPressAction: clicked()
            id: sentPay
            objectName: "sentCheckout"
            visible: sentPopup.order ? sentPopup.order.sentCheckoutVisible : false
            text: shell.strings["checkout"] || ""
            highlighted: true
            font.capitalization: Font.MixedCase
            contentItem: ButtonContent {
                text: sentPay.text
                iconName: "payments"
                font: sentPay.font
                color: Theme.textOnPrimary
            }
            onClicked: { sentPopup.choice = "pay"; sentPopup.close() }
        }
    }
}
