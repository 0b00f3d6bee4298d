import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The frame of the home screen: title with the online status, refresh, offline banner,
// permission strip, the three tabs (each made when first shown, then kept alive while hidden)
// and the bottom navigation.
FocusScope {
    id: frame
    required property HomeViewModel home
    required property OrdersViewModel orders
    required property PrintNoticeViewModel notice
    signal openOrderRequested(var tableId, string serviceMode)
    signal orderDetailsRequested(var order, bool confirmationRefresh)
    // A page of the profile tab (its QML file's name).
    signal pageRequested(string page)
    // A transient message of the profile tab.
    signal message(string text, int durationMs)

    Shortcut {
        sequence: StandardKey.Find
        enabled: frame.StackView.status === StackView.Active
        onActivated: {
            frame.home.selectedTab = HomeViewModel.TablesTab
            tablesTab.focusSearch()
        }
    }
    Shortcut {
        sequence: StandardKey.Refresh
        enabled: frame.StackView.status === StackView.Active && frame.home.refreshEnabled
        onActivated: frame.home.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ToolBar {
            objectName: "homeTitleBar"
            Layout.fillWidth: true
            implicitHeight: 64
            background: Rectangle { color: Theme.background }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing
                anchors.rightMargin: Theme.smallSpacing
                spacing: Theme.smallSpacing
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        objectName: "homeTitle"
                        text: frame.home.title
                        font.pixelSize: Theme.titleSize
                        font.bold: true
                        color: Theme.textColor
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        objectName: "statusRow"
                        spacing: 6
                        // Read out by screen readers as it changes (online, offline, orders waiting).
                        Accessible.role: Accessible.StatusBar
                        Accessible.name: frame.home.statusText
                        Rectangle {
                            objectName: "statusDot"
                            width: 8
                            height: 8
                            radius: 4
                            color: frame.home.online ? Theme.statusGreen : Theme.statusOrange
                        }
                        Label {
                            objectName: "statusText"
                            text: frame.home.statusText
                            color: Theme.textMuted
                            font.pixelSize: 13
                        }
                    }
                }
                ToolButton {
                    Accessible.onPressAction: clicked()
                    id: refreshButton
                    objectName: "refreshButton"
                    enabled: frame.home.refreshEnabled
                    ToolTip.visible: hovered
                    ToolTip.text: shell.strings["refresh"] || ""
                    Accessible.name: ToolTip.text
                    contentItem: Item {
                        implicitWidth: 24
                        implicitHeight: 24
                        AppIcon {
                            anchors.centerIn: parent
                            visible: !frame.home.refreshing
                            name: "refresh"
                            color: refreshButton.enabled ? Theme.primary : Theme.disabledContent
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: frame.home.refreshing
                            running: visible
                            padding: 0
                            width: 22
                            height: 22
                        }
                    }
                    onClicked: frame.home.refresh()
                }
            }
        }

        Rectangle {
            objectName: "offlineBanner"
            visible: frame.home.offlineBannerVisible
            color: Theme.warningContainer
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + Theme.smallSpacing
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing
                anchors.rightMargin: Theme.smallSpacing
                spacing: Theme.smallSpacing
                AppIcon {
                    name: "cloudOff"
                    color: Theme.warning
                }
                Label {
                    text: shell.strings["offline"] || ""
                    color: Theme.textColor
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Button {
                    Accessible.onPressAction: clicked()
                    objectName: "retryButton"
                    text: shell.strings["retry"] || ""
                    flat: true
                    font.capitalization: Font.MixedCase
                    onClicked: frame.home.retry()
                }
            }
        }

        PrintNotice {
            objectName: "printNotice"
            model: frame.notice
            Layout.fillWidth: true
            onQueueRequested: frame.pageRequested("PrintQueuePage")
        }

        Rectangle {
            objectName: "permissionStrip"
            visible: frame.home.permissionStripVisible
            color: Theme.errorContainer
            Layout.fillWidth: true
            implicitHeight: 44
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing
                anchors.rightMargin: Theme.spacing
                spacing: Theme.smallSpacing
                AppIcon {
                    name: "lock"
                    color: Theme.textOnErrorContainer
                }
                Label {
                    text: shell.strings["permissionsMissing"] || ""
                    color: Theme.textOnErrorContainer
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
        }

        StackLayout {
            id: tabs
            objectName: "homeTabs"
            currentIndex: frame.home.selectedTab
            Layout.fillWidth: true
            Layout.fillHeight: true
            function makeShownTab() {
                const shown = children[currentIndex]
                if (shown instanceof Loader)
                    shown.made()
            }
            onCurrentIndexChanged: makeShownTab()
            Component.onCompleted: makeShownTab()

            TablesTab {
                id: tablesTab
                objectName: "tablesTab"
                focus: frame.home.selectedTab === HomeViewModel.TablesTab
                onTableChosen: (tableId) => frame.openOrderRequested(tableId, "")
                onNoTableChosen: frame.openOrderRequested(null, "")
                onTakeAwayChosen: frame.openOrderRequested(null, "takeaway")
            }
            // The other two tabs are made the first time they are shown, then kept.
            OnDemand {
                sourceComponent: OrdersTab {
                    objectName: "ordersTab"
                    focus: true
                    orders: frame.orders
                    onOrderDetailsRequested: (order, confirmationRefresh) => frame.orderDetailsRequested(order, confirmationRefresh)
                }
            }
            OnDemand {
                sourceComponent: ProfileTab {
                    objectName: "profileTab"
                    focus: true
                    onPageRequested: (page) => frame.pageRequested(page)
                    onMessage: (text, durationMs) => frame.message(text, durationMs)
                }
            }
        }

        BottomNavigation {
            objectName: "bottomNavigation"
            Layout.fillWidth: true
            currentIndex: frame.home.selectedTab
            onSelected: (index) => {
                frame.home.selectedTab = index
                // The keyboard follows to the chosen tab.
                tabs.children[index].forceActiveFocus()
            }
        }
    }
}
