import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The cart: lines with their quantities, the kitchen note, the total and the send. Each
// opening works on a fresh copy of the order screen's cart. Enter sends, + and - change the
// selected line, the arrow keys move the selection.
BottomSheet {
    id: sheet
    property CartViewModel cart: null

    function openFor(order) {
        if (cart)
            cart.destroy()
        cart = cartComponent.createObject(sheet, { "services": screens, "order": order })
        open()
    }

    resizable: true
    // An order on its way is seen to its end: its tickets print only while the sheet is open.
    closePolicy: cart && cart.sending ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    interactive: !(cart && cart.sending)
    startFraction: 0.72
    minFraction: 0.4
    maxFraction: 0.95
    onOpened: lineList.forceActiveFocus()
    onClosed: {
        if (cart) {
            cart.close()
            cart.destroy()
            cart = null
        }
    }

    Component {
        id: cartComponent
        CartViewModel {
            objectName: "cartViewModel"
            onCloseRequested: sheet.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        anchors.bottomMargin: Theme.spacing
        spacing: Theme.smallSpacing

        Keys.onPressed: (event) => {
            if (!sheet.cart)
                return
            if (event.key === Qt.Key_Plus) {
                sheet.cart.increaseSelected()
                event.accepted = true
            } else if (event.key === Qt.Key_Minus) {
                sheet.cart.decreaseSelected()
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                sheet.cart.send()
                event.accepted = true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "cartHeader"
                text: sheet.cart ? sheet.cart.headerText : ""
                font.pixelSize: 20
                font.bold: true
                color: Theme.textColor
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Button {
                Accessible.onPressAction: clicked()
                objectName: "clearCartButton"
                text: shell.strings["clearCart"] || ""
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: sheet.cart.clear()
            }
        }

        ListView {
            id: lineList
            objectName: "cartLines"
            clip: true
            spacing: Theme.smallSpacing
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: sheet.cart ? sheet.cart.lines : null
            currentIndex: sheet.cart ? sheet.cart.selectedRow : -1
            keyNavigationEnabled: false
            Keys.onUpPressed: if (sheet.cart) sheet.cart.selectedRow = Math.max(0, sheet.cart.selectedRow - 1)
            Keys.onDownPressed: if (sheet.cart) sheet.cart.selectedRow = sheet.cart.selectedRow + 1
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: lineCard
                required property var model
                required property int index
                objectName: "cartLine_" + index
                Accessible.role: Accessible.ListItem
                Accessible.name: lineCard.model.quantity + " × " + lineCard.model.label
                readonly property bool selected: sheet.cart && sheet.cart.selectedRow === index
                width: lineList.width
                implicitHeight: lineRow.implicitHeight + 2 * Theme.smallSpacing
                color: Theme.surface
                radius: Theme.radius
                border.width: selected && lineList.activeFocus ? 2 : 1
                border.color: selected && lineList.activeFocus ? Theme.primary
                                                               : Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.7)
                TapHandler {
                    onTapped: sheet.cart.selectedRow = lineCard.index
                }
                RowLayout {
                    id: lineRow
                    anchors.fill: parent
                    anchors.margins: Theme.smallSpacing
                    anchors.leftMargin: 12
                    spacing: 4
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label {
                            objectName: "cartLineLabel"
                            text: lineCard.model.label
                            font.bold: true
                            color: Theme.textColor
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "cartLineOptions"
                            visible: text.length > 0
                            text: lineCard.model.optionsText
                            color: Theme.textMuted
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "cartLineUnitPrice"
                            text: lineCard.model.unitPrice
                            color: Theme.textMuted
                            font.pixelSize: 13
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                    }
                    ToolButton {
                        Accessible.onPressAction: clicked()
                        objectName: "cartLineMinus"
                        focusPolicy: Qt.TabFocus
                        Accessible.name: shell.strings["decreaseQuantity"] || ""
                        contentItem: AppIcon { name: "removeCircle"; color: Theme.primary; size: 24 }
                        onClicked: sheet.cart.decrease(lineCard.index)
                    }
                    Label {
                        objectName: "cartLineQuantity"
                        text: lineCard.model.quantity
                        font.bold: true
                        font.pixelSize: Theme.bodySize
                        color: Theme.textColor
                        horizontalAlignment: Text.AlignHCenter
                        Layout.minimumWidth: 28
                    }
                    ToolButton {
                        Accessible.onPressAction: clicked()
                        objectName: "cartLinePlus"
                        focusPolicy: Qt.TabFocus
                        Accessible.name: shell.strings["increaseQuantity"] || ""
                        enabled: lineCard.model.canIncrease
                        contentItem: AppIcon { name: "addCircle"; color: parent.enabled ? Theme.primary : Theme.disabledContent; size: 24 }
                        onClicked: sheet.cart.increase(lineCard.index)
                    }
                    ToolButton {
                        Accessible.onPressAction: clicked()
                        objectName: "cartLineDelete"
                        focusPolicy: Qt.TabFocus
                        Accessible.name: shell.strings["deleteLabel"] || ""
                        contentItem: AppIcon { name: "delete"; color: Theme.error }
                        onClicked: sheet.cart.remove(lineCard.index)
                    }
                }
            }

            Label {
                objectName: "cartEmpty"
                anchors.centerIn: parent
                width: parent.width
                visible: sheet.cart ? sheet.cart.emptyVisible : false
                text: shell.strings["emptyCart"] || ""
                color: Theme.textMuted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(noteField.implicitHeight, 3 * noteMetrics.lineSpacing + noteField.topPadding + noteField.bottomPadding)
            TextArea {
                id: noteField
                objectName: "cartNote"
                placeholderText: shell.strings["note"] || ""
                Accessible.name: placeholderText
                text: sheet.cart ? sheet.cart.note : ""
                wrapMode: TextEdit.Wrap
                leftPadding: sheet.mirrored ? 12 : 40
                rightPadding: sheet.mirrored ? 40 : 12
                selectByMouse: true
                color: Theme.textColor
                background: Rectangle {
                    color: "white"
                    radius: Theme.radius
                    border.width: 1
                    border.color: noteField.activeFocus ? Theme.primary : Theme.outlineVariant
                }
                AppIcon {
                    name: "note"
                    color: Theme.textMuted
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    y: noteField.topPadding
                }
                onTextChanged: if (sheet.cart) sheet.cart.note = text
                // Enter sends; Shift+Enter starts a new line of the note.
                Keys.onReturnPressed: (event) => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    sheet.cart.send()
                }
                Keys.onEnterPressed: sheet.cart.send()
            }
        }
        FontMetrics {
            id: noteMetrics
            font: noteField.font
        }

        Rectangle {
            height: 1
            color: Theme.outlineVariant
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    text: shell.strings["total"] || ""
                    color: Theme.textMuted
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "cartTotal"
                    text: sheet.cart ? sheet.cart.totalText : ""
                    font.pixelSize: 20
                    font.bold: true
                    color: Theme.textColor
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
            Button {
                Accessible.onPressAction: clicked()
                id: sendButton
                objectName: "sendButton"
                text: shell.strings["send"] || ""
                highlighted: true
                enabled: sheet.cart ? sheet.cart.sendEnabled : false
                topInset: 0
                bottomInset: 0
                implicitHeight: Theme.buttonHeight
                leftPadding: Theme.spacing * 1.5
                rightPadding: Theme.spacing * 1.5
                font.capitalization: Font.MixedCase
                contentItem: ButtonContent {
                    text: sendButton.text
                    iconName: "kitchen"
                    busy: sheet.cart ? sheet.cart.sending : false
                    font: sendButton.font
                    color: sendButton.enabled ? Theme.textOnPrimary : Theme.disabledContent
                }
                onClicked: sheet.cart.send()
            }
        }
    }
}
