import QtQuick
import QtQuick.Controls
import Tavelo

// The home screen: the frame with its three tabs, and the order screen pushed above it as a
// full page. Messages of both appear at the bottom of the window.
Page {
    id: page
    objectName: "homePage"
    background: Rectangle { color: Theme.background }

    HomeViewModel {
        id: homeModel
        objectName: "homeViewModel"
        services: screens
        onMessage: (text, durationMs) => snack.show(text, durationMs)
    }
    // The order lists live with the home screen: they survive switching tabs.
    OrdersViewModel {
        id: ordersModel
        objectName: "ordersViewModel"
        services: screens
        onMessage: (text, durationMs) => snack.show(text, durationMs)
    }
    // Tickets that did not print: shown on the frame and on the order screen.
    PrintNoticeViewModel {
        id: noticeModel
        objectName: "printNoticeViewModel"
        services: screens
        onMessage: (text, durationMs) => snack.show(text, durationMs)
    }
    Connections {
        target: homeModel
        function onOrdersReloadRequested() { ordersModel.reloadSilently() }
    }
    Component.onDestruction: {
        homeModel.close()
        ordersModel.close()
        noticeModel.close()
    }
    // The keyboard starts on the tables tab, where typing searches.
    Component.onCompleted: Qt.callLater(() => stack.currentItem.forceActiveFocus())

    // Opens the order page for a table id (or null) and a service mode ("takeaway" or "").
    function openOrder(tableId, serviceMode) {
        if (stack.depth > 1 || !homeModel.openOrder(tableId, serviceMode))
            return
        stack.push(orderPage, { "tableId": tableId, "serviceMode": serviceMode })
    }
    // The order page asked to close: back to the frame, which then refreshes.
    function closeOrder() {
        if (stack.depth < 2)
            return
        // Back to the frame, past any page opened above the order screen.
        stack.pop(null)
        stack.currentItem.forceActiveFocus()
        homeModel.orderScreenClosed()
    }

    // Opens a page above the frame (from the profile tab or the print notice) or above the order
    // screen (from its print notice), by its QML file's name; back returns to where it was.
    function openPage(name) {
        const below = stack.currentItem
        if (stack.depth > 1 && below.objectName !== "orderPage")
            return
        const opened = stack.push(Qt.resolvedUrl(name + ".qml"))
        opened.message.connect((text, durationMs) => snack.show(text, durationMs))
        opened.closeRequested.connect(() => {
            if (stack.currentItem === opened) {
                stack.pop()
                stack.currentItem.forceActiveFocus()
            }
        })
    }

    StackView {
        id: stack
        objectName: "homeStack"
        anchors.fill: parent
        initialItem: HomeFrame {
            objectName: "homeFrame"
            home: homeModel
            orders: ordersModel
            notice: noticeModel
            onOpenOrderRequested: (tableId, serviceMode) => page.openOrder(tableId, serviceMode)
            onOrderDetailsRequested: (order, confirmationRefresh) => detailsSheet.made().openFor(order, ordersModel, confirmationRefresh)
            onPageRequested: (name) => page.openPage(name)
            onMessage: (text, durationMs) => snack.show(text, durationMs)
        }
    }

    // Made when the first order's details are opened, then kept.
    OnDemand {
        id: detailsSheet
        sourceComponent: OrderDetailsSheet {
            objectName: "orderDetailsSheet"
            onMessage: (text, durationMs) => snack.show(text, durationMs)
            onPaymentRequested: (order) => detailsPayment.made().openFor(order)
        }
    }
    // Made when the first order is paid from its details; the order page has a sheet of its own.
    OnDemand {
        id: detailsPayment
        sourceComponent: PaymentSheet {
            objectName: "detailsPaymentSheet"
            onFinished: (paid, note) => detailsSheet.item.paymentFinished(paid, note)
        }
    }

    Component {
        id: orderPage
        OrderPage {
            notice: noticeModel
            onMessage: (text, durationMs) => snack.show(text, durationMs)
            onCloseRequested: page.closeOrder()
            onPageRequested: (name) => page.openPage(name)
        }
    }

    SnackBar {
        id: snack
        objectName: "snackBar"
    }
}
