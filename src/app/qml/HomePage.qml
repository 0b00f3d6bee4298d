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
    Component.onDestruction: homeModel.close()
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
        stack.pop()
        stack.currentItem.forceActiveFocus()
        homeModel.orderScreenClosed()
    }

    StackView {
        id: stack
        objectName: "homeStack"
        anchors.fill: parent
        initialItem: HomeFrame {
            objectName: "homeFrame"
            home: homeModel
            onOpenOrderRequested: (tableId, serviceMode) => page.openOrder(tableId, serviceMode)
        }
    }

    Component {
        id: orderPage
        OrderPage {
            onMessage: (text, durationMs) => snack.show(text, durationMs)
            onCloseRequested: page.closeOrder()
        }
    }

    SnackBar {
        id: snack
        objectName: "snackBar"
    }
}
