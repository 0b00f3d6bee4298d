import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The orders tab: whose orders (with the staff filter for profiles that see everybody's), the
// kiosk orders waiting for a confirmation, the amount still to collect, and the order cards.
// The list can be pulled down to reload. Tapping a card asks for its details.
FocusScope {
    id: tab
    required property OrdersViewModel orders
    // A short window shows fewer kiosk cards, so the orders below the box stay in sight.
    Binding {
        target: tab.orders
        property: "kioskCardsShown"
        value: tab.orders.kioskCardsFitting(tab.height)
    }
    // `confirmationRefresh`: opened from the kiosk box, whose confirmation reloads the lists.
    signal orderDetailsRequested(var order, bool confirmationRefresh)

    ListView {
        id: list
        objectName: "orderList"
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        focus: true
        clip: true
        spacing: 8
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        model: tab.orders.orderCards
        ScrollBar.vertical: ScrollBar {}

        property bool pulled: false
        onContentYChanged: if (dragging && contentY < originY - 72) pulled = true
        onDragEnded: {
            if (pulled)
                tab.orders.refresh()
            pulled = false
        }
        // A list shown from its top stays there when the header grows or shrinks (the staff
        // filter, the kiosk box or the strip coming and going); one scrolled by hand stays put.
        property bool atTop: true
        onMovementEnded: atTop = atYBeginning

        header: ColumnLayout {
            width: list.width
            spacing: Theme.spacing
            onImplicitHeightChanged: if (list.atTop) Qt.callLater(list.positionViewAtBeginning)

            Item { implicitHeight: 4 }

            // Whose orders.
            RowLayout {
                visible: tab.orders.canViewAllOrders
                spacing: -1
                Layout.fillWidth: true
                ButtonGroup { id: scopeGroup }
                SegmentButton {
                    objectName: "scopeMe"
                    text: shell.strings["myOrders"] || ""
                    checked: tab.orders.scope === "me"
                    ButtonGroup.group: scopeGroup
                    onClicked: tab.orders.changeScope("me")
                    Layout.fillWidth: true
                }
                SegmentButton {
                    objectName: "scopeAll"
                    text: shell.strings["allOrders"] || ""
                    checked: tab.orders.scope === "all"
                    ButtonGroup.group: scopeGroup
                    onClicked: tab.orders.changeScope("all")
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                visible: tab.orders.canViewAllOrders && tab.orders.scope === "all"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                AppIcon {
                    name: "personSearch"
                    color: Theme.primary
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 14
                }
                ChoiceBox {
                    objectName: "waiterFilter"
                    label: shell.strings["waiterFilter"] || ""
                    model: tab.orders.waiterEntries
                    textRole: "name"
                    currentIndex: tab.orders.waiterIndex
                    onActivated: (index) => tab.orders.changeWaiterFilter(tab.orders.waiterEntries[index].id)
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "myOrdersHeading"
                visible: !tab.orders.canViewAllOrders
                text: shell.strings["myOrders"] || ""
                font.pixelSize: 18
                font.bold: true
                color: Theme.textColor
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            // Kiosk orders.
            Rectangle {
                objectName: "kioskBox"
                visible: tab.orders.kioskVisible
                color: Theme.kioskContainer
                border.width: 1
                border.color: Theme.kioskBlue
                radius: 8
                implicitHeight: kioskColumn.implicitHeight + 2 * 12
                Layout.fillWidth: true
                ColumnLayout {
                    id: kioskColumn
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    RowLayout {
                        spacing: Theme.smallSpacing
                        Layout.fillWidth: true
                        AppIcon {
                            name: "store"
                            color: Theme.kioskDeepBlue
                        }
                        Label {
                            objectName: "kioskHeader"
                            text: tab.orders.kioskHeader
                            color: Theme.kioskDeepBlue
                            font.bold: true
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "kioskCount"
                            text: tab.orders.kioskCount
                            color: Theme.kioskDeepBlue
                            font.bold: true
                        }
                    }
                    Repeater {
                        model: tab.orders.kioskCards
                        delegate: OrderCard {
                            required property var modelData
                            objectName: "kioskCard_" + modelData.index
                            card: modelData
                            onClicked: tab.orderDetailsRequested(tab.orders.kioskOrderAt(modelData.index), true)
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        objectName: "kioskMore"
                        visible: text.length > 0
                        text: tab.orders.kioskMoreText
                        color: Theme.kioskDeepBlue
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
            }

            // Still to collect.
            Rectangle {
                objectName: "toCollectStrip"
                visible: tab.orders.toCollectVisible
                color: Theme.unpaidContainer
                border.width: 1
                border.color: Theme.statusAmber
                radius: 8
                implicitHeight: 48
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: Theme.smallSpacing
                    AppIcon {
                        name: "payments"
                        color: Theme.statusAmber
                    }
                    Label {
                        objectName: "toCollectText"
                        text: tab.orders.toCollectText
                        color: Theme.statusAmber
                        font.bold: true
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "toCollectTotal"
                        text: tab.orders.toCollectTotal
                        color: Theme.statusAmber
                        font.bold: true
                    }
                }
            }
            Item { implicitHeight: 0 }
        }

        delegate: OrderCard {
            required property var modelData
            objectName: "orderCard_" + modelData.index
            width: list.width
            card: modelData
            onClicked: tab.orderDetailsRequested(tab.orders.orderAt(modelData.index), false)
        }

        footer: Item {
            width: list.width
            height: tab.orders.emptyVisible || tab.orders.progressVisible ? 240 : Theme.spacing
            BusyIndicator {
                objectName: "ordersProgress"
                anchors.centerIn: parent
                visible: tab.orders.progressVisible
                running: visible
            }
            Label {
                objectName: "noOrders"
                anchors.centerIn: parent
                visible: tab.orders.emptyVisible
                text: shell.strings["noOrders"] || ""
                color: Theme.textMuted
                font.pixelSize: Theme.bodySize
            }
        }
    }
}
