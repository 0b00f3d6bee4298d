import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

// The order screen of one table, dine-in order without a table, or take-away: menu, search,
// categories, product tiles and the cart, then sending and what follows it.
FocusScope {
    id: page
    objectName: "orderPage"
    property var tableId: null
    property string serviceMode: ""
    // Tickets that did not print, shared with the home screen.
    property PrintNoticeViewModel notice: null
    signal message(string text, int durationMs)
    signal closeRequested()
    // A page above the order screen (a QML file's name): the print queue.
    signal pageRequested(string page)

    OrderViewModel {
        id: orderModel
        objectName: "orderViewModel"
        services: screens
        onMessage: (text, durationMs) => page.message(text, durationMs)
        onOptionsRequested: optionsSheet.made().open()
        onCartRequested: cartSheet.made().openFor(orderModel)
        onLeaveConfirmationRequested: leaveDialog.made().open()
        onOrderSentDialogRequested: sentDialog.made().open()
        onPaymentRequested: paymentSheet.made().openFor(orderModel.sentOrder())
        onCloseRequested: page.closeRequested()
    }
    Component.onCompleted: orderModel.start(tableId, serviceMode)

    Component.onDestruction: orderModel.close()

    Shortcut {
        sequence: StandardKey.Find
        enabled: page.StackView.status === StackView.Active && orderModel.hasMenu
        onActivated: {
            searchField.forceActiveFocus()
            searchField.selectAll()
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: page.StackView.status === StackView.Active
        onActivated: orderModel.requestLeave()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ToolBar {
            objectName: "orderTitleBar"
            Layout.fillWidth: true
            implicitHeight: 64
            background: Rectangle { color: Theme.background }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.smallSpacing
                anchors.rightMargin: Theme.smallSpacing
                spacing: Theme.smallSpacing
                ToolButton {
                    Accessible.onPressAction: clicked()
                    objectName: "backButton"
                    Accessible.name: shell.strings["cancel"] || ""
                    contentItem: AppIcon {
                        name: "back"
                        mirrorInRtl: true
                        color: Theme.textColor
                    }
                    onClicked: orderModel.requestLeave()
                }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label {
                        objectName: "placeLabel"
                        text: orderModel.placeLabel
                        font.pixelSize: Theme.titleSize
                        font.bold: true
                        color: Theme.textColor
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "placeHint"
                        visible: orderModel.hasMenu
                        text: orderModel.placeHint
                        color: Theme.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
                ToolButton {
                    Accessible.onPressAction: clicked()
                    id: cartIconButton
                    objectName: "cartIconButton"
                    visible: orderModel.hasMenu
                    enabled: orderModel.cartEnabled
                    ToolTip.visible: hovered
                    ToolTip.text: shell.strings["cart"] || ""
                    Accessible.name: ToolTip.text
                    contentItem: Item {
                        implicitWidth: 28
                        implicitHeight: 28
                        AppIcon {
                            anchors.centerIn: parent
                            name: "bag"
                            size: 24
                            color: cartIconButton.enabled ? Theme.primary : Theme.disabledContent
                        }
                        Rectangle {
                            objectName: "cartBadge"
                            visible: orderModel.itemCount > 0
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.rightMargin: -6
                            anchors.topMargin: -4
                            width: Math.max(18, badgeText.implicitWidth + 8)
                            height: 18
                            radius: 9
                            color: Theme.error
                            Label {
                                id: badgeText
                                objectName: "cartBadgeText"
                                anchors.centerIn: parent
                                text: orderModel.itemCount
                                color: "white"
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                    }
                    onClicked: orderModel.openCart()
                }
            }
        }

        // Offline, as on the home screen: the order will be queued, and how many wait already.
        Rectangle {
            objectName: "orderOfflineBanner"
            visible: !orderModel.online
            color: Theme.warningContainer
            Layout.fillWidth: true
            implicitHeight: offlineRow.implicitHeight + Theme.smallSpacing * 2
            RowLayout {
                id: offlineRow
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing
                anchors.rightMargin: Theme.spacing
                spacing: Theme.smallSpacing
                // Read out by screen readers as it changes (offline, orders waiting).
                Accessible.role: Accessible.StatusBar
                Accessible.name: orderModel.statusText
                AppIcon {
                    name: "cloudOff"
                    color: Theme.warning
                }
                Label {
                    objectName: "orderStatusText"
                    text: orderModel.statusText
                    color: Theme.textColor
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
        }

        PrintNotice {
            objectName: "printNotice"
            visible: page.notice !== null && page.notice.shown
            model: page.notice
            Layout.fillWidth: true
            onQueueRequested: page.pageRequested("PrintQueuePage")
        }

        Label {
            objectName: "noMenu"
            visible: !orderModel.hasMenu
            text: shell.strings["noItems"] || ""
            color: Theme.textMuted
            font.pixelSize: Theme.bodySize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        ColumnLayout {
            visible: orderModel.hasMenu
            spacing: Theme.smallSpacing
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12

            RowLayout {
                visible: orderModel.menuSelectorVisible
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                AppIcon {
                    name: "book"
                    color: Theme.primary
                }
                ComboBox {
                    objectName: "menuSelector"
                    model: orderModel.menus
                    textRole: "label"
                    currentIndex: orderModel.currentMenuIndex
                    onActivated: (index) => orderModel.selectMenu(index)
                    Layout.fillWidth: true
                }
            }

            SearchField {
                id: searchField
                objectName: "productSearch"
                placeholderText: shell.strings["searchItem"] || ""
                text: orderModel.search
                clearVisible: orderModel.clearSearchVisible
                onTextEdited: orderModel.search = text
                onCleared: orderModel.search = ""
                Keys.onDownPressed: {
                    productGrid.currentIndex = 0
                    productGrid.forceActiveFocus()
                }
                Layout.fillWidth: true
            }

            ListView {
                id: chips
                objectName: "categoryChips"
                visible: orderModel.categoriesVisible
                orientation: ListView.Horizontal
                spacing: Theme.smallSpacing
                clip: true
                implicitHeight: 44
                Layout.fillWidth: true
                boundsBehavior: Flickable.StopAtBounds
                model: orderModel.categories
                // The view puts no spacing after its header: the header carries it, at the end
                // of the chip in the reading direction (mirroring moves the anchor).
                header: Item {
                    width: allChip.width + Theme.smallSpacing
                    height: 40
                    CategoryChip {
                        id: allChip
                        objectName: "categoryChip_all"
                        anchors.left: parent.left
                        text: shell.strings["all"] || ""
                        checked: orderModel.allCategoriesSelected
                        onClicked: orderModel.selectCategory(null)
                    }
                }
                delegate: CategoryChip {
                    required property var modelData
                    objectName: "categoryChip_" + modelData.id
                    text: modelData.label
                    checked: modelData.selected
                    onClicked: orderModel.selectCategory(modelData.id)
                }
            }

            GridView {
                id: productGrid
                objectName: "productGrid"
                visible: !orderModel.noProductsVisible
                clip: true
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The grid reaches 8 into the end margin: every cell carries its 8 of spacing at
                // its end. The rules take the width around the grid, its 12 of padding each side
                // included.
                Layout.rightMargin: -8
                readonly property real availableWidth: width - 8 + 24
                readonly property int columns: orderModel.columnsFor(availableWidth)
                readonly property real tileHeight: orderModel.tileHeight(availableWidth)
                cellWidth: width / columns
                cellHeight: tileHeight + 8
                // Only the tiles in sight are made; scrolling makes the next ones as they come.
                cacheBuffer: 0
                model: orderModel.products
                keyNavigationEnabled: true
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                // The 8 between columns sits at each tile's end, in both reading directions.
                delegate: FocusScope {
                    id: cell
                    required property var model
                    required property int index
                    width: productGrid.cellWidth
                    height: productGrid.cellHeight
                    focus: GridView.isCurrentItem
                    ProductTile {
                        objectName: "productTile_" + cell.index
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        height: productGrid.tileHeight
                        focus: true
                        label: cell.model.label
                        price: cell.model.price
                        imageUrl: cell.model.imageUrl
                        showImage: orderModel.picturesShown
                        onClicked: orderModel.addProduct(cell.index)
                    }
                }
            }

            Label {
                objectName: "noProducts"
                visible: orderModel.noProductsVisible
                text: shell.strings["noProducts"] || ""
                color: Theme.textMuted
                font.pixelSize: Theme.bodySize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }

        Rectangle {
            objectName: "orderBottomBar"
            visible: orderModel.hasMenu
            color: Theme.surface
            Layout.fillWidth: true
            implicitHeight: 76
            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 1
                color: Theme.outlineVariant
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing
                anchors.rightMargin: Theme.spacing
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
                        objectName: "orderTotal"
                        text: orderModel.totalText
                        font.pixelSize: 20
                        font.bold: true
                        color: Theme.textColor
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
                Button {
                    Accessible.onPressAction: clicked()
                    id: cartButton
                    objectName: "cartButton"
                    text: orderModel.cartButtonText
                    highlighted: true
                    enabled: orderModel.cartEnabled
                    topInset: 0
                    bottomInset: 0
                    implicitHeight: Theme.buttonHeight
                    leftPadding: Theme.spacing * 1.5
                    rightPadding: Theme.spacing * 1.5
                    font.capitalization: Font.MixedCase
                    contentItem: ButtonContent {
                        text: cartButton.text
                        iconName: "bag"
                        font: cartButton.font
                        color: cartButton.enabled ? Theme.textOnPrimary : Theme.disabledContent
                    }
                    onClicked: orderModel.openCart()
                }
            }
        }
    }

    // The sheets and dialogs are made the first time they are needed, then kept.
    OnDemand {
        id: optionsSheet
        sourceComponent: OptionsSheet {
            objectName: "optionsSheet"
            order: orderModel
        }
    }
    OnDemand {
        id: cartSheet
        sourceComponent: CartSheet {
            objectName: "cartSheet"
        }
    }
    OnDemand {
        id: paymentSheet
        objectName: "paymentSheetLoader"
        sourceComponent: PaymentSheet {
            objectName: "paymentSheet"
            onFinished: (paid, note) => orderModel.paymentFinished(paid, note)
        }
    }
    OnDemand {
        id: leaveDialog
        sourceComponent: ConfirmDialog {
            objectName: "leaveDialog"
            namePrefix: "leave"
            title: shell.strings["leaveOrder"] || ""
            text: shell.strings["cartLost"] || ""
            acceptText: shell.strings["discardCart"] || ""
            onAccepted: orderModel.discardCart()
        }
    }
    OnDemand {
        id: sentDialog
        sourceComponent: OrderSentDialog {
            objectName: "sentDialog"
            order: orderModel
        }
    }
}
