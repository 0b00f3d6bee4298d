import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One order of the orders tab. `card` is a row of the orders view-model: title, totalText,
// unpaid, kiosk, kioskBadge, awaitingConfirmation, awaitingText, paymentText, detailText, note.
// An order still to be paid stands out in amber.
ItemDelegate {
    Accessible.onPressAction: clicked()
    id: control
    required property var card

    padding: 12
    Accessible.name: card.title
    background: Rectangle {
        radius: 8
        color: control.card.unpaid ? Theme.unpaidContainer : Theme.surface
        border.width: control.card.unpaid ? 1.6 : 1.0
        border.color: control.card.unpaid ? Theme.statusAmber : Theme.outlineVariant
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.textColor
            opacity: control.down ? 0.06 : 0
        }
    }
    contentItem: ColumnLayout {
        spacing: 6
        RowLayout {
            spacing: Theme.smallSpacing
            Layout.fillWidth: true
            Label {
                objectName: "orderTitle"
                text: control.card.title
                font.bold: true
                font.pixelSize: Theme.bodySize
                color: Theme.textColor
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: "orderTotal"
                text: control.card.totalText
                font.bold: true
                font.pixelSize: Theme.bodySize
                color: control.card.unpaid ? Theme.statusAmber : Theme.textColor
            }
        }
        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            OrderBadge {
                objectName: "kioskBadge"
                visible: control.card.kiosk
                iconName: "store"
                text: control.card.kioskBadge
                tint: Theme.kioskBlue
            }
            OrderBadge {
                objectName: "awaitingBadge"
                visible: control.card.awaitingConfirmation
                iconName: "schedule"
                text: control.card.awaitingText
                tint: Theme.statusAmber
            }
            OrderBadge {
                objectName: "paymentBadge"
                iconName: control.card.unpaid ? "payments" : "check"
                text: control.card.paymentText
                tint: control.card.unpaid ? Theme.statusAmber : Theme.statusPaid
            }
            Label {
                objectName: "orderDetail"
                text: control.card.detailText
                color: Theme.textMuted
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        RowLayout {
            visible: control.card.note.length > 0
            spacing: 6
            Layout.fillWidth: true
            AppIcon {
                name: "note"
                size: 16
                color: Theme.textMuted
                Layout.alignment: Qt.AlignTop
            }
            Label {
                objectName: "orderNote"
                text: control.card.note
                color: Theme.textMuted
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
    }
}
