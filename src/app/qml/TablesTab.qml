import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The tables tab: search, summary chips, quick-order cards and the grid of table cards. The
// page can always be pulled down to poll the floor plan. Typing anywhere on it searches.
FocusScope {
    id: tab
    signal tableChosen(var tableId)
    signal noTableChosen()
    signal takeAwayChosen()

    function focusSearch() {
        grid.positionViewAtBeginning()
        grid.headerItem.searchField.forceActiveFocus()
        grid.headerItem.searchField.selectAll()
    }

    TablesViewModel {
        id: tables
        objectName: "tablesViewModel"
        services: screens
    }

    Keys.onPressed: (event) => {
        if (!tables.startsSearch(event.text, event.modifiers))
            return
        tables.search = tables.search + event.text
        grid.headerItem.searchField.forceActiveFocus()
        grid.headerItem.searchField.cursorPosition = tables.search.length
        event.accepted = true
    }

    GridView {
        id: grid
        objectName: "tableGrid"
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        // The grid reaches 8 into the end margin: every cell carries its 8 of spacing at its end.
        anchors.rightMargin: Theme.spacing - 8
        focus: true
        clip: true
        // Pulling down works also when the content is shorter than the page.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        readonly property int columns: tables.columnsFor(width - 8)
        cellWidth: width / columns
        cellHeight: 96 + 8
        // Only the cards in sight are made; scrolling makes the next ones as they come.
        cacheBuffer: 0
        model: tables.cards
        // While another page or tab covers the grid, its cards are let go; they are made again,
        // at the same place, when it shows.
        property real keptContentY: 0
        property int keptCurrentIndex: -1
        onVisibleChanged: {
            if (visible) {
                model = tables.cards
                forceLayout() // before the place is set, or laying the cards out resets it
                currentIndex = keptCurrentIndex
                contentY = keptContentY
            } else {
                keptContentY = contentY
                keptCurrentIndex = currentIndex
                model = null
            }
        }
        keyNavigationEnabled: true
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {}

        property bool pulled: false
        onContentYChanged: if (dragging && contentY < originY - 72) pulled = true
        onDragEnded: {
            if (pulled)
                tables.refresh()
            pulled = false
        }

        header: Item {
            property alias searchField: searchField
            width: grid.width
            implicitHeight: headerColumn.implicitHeight
            height: implicitHeight

            ColumnLayout {
                id: headerColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: 8
                spacing: Theme.spacing

                Item { implicitHeight: 4 }
                SearchField {
                    id: searchField
                    objectName: "tableSearch"
                    placeholderText: shell.strings["searchTable"] || ""
                    text: tables.search
                    clearVisible: tables.clearSearchVisible
                    onTextEdited: tables.search = text
                    onCleared: tables.search = ""
                    // Down goes on to the first card; the arrows then move between cards.
                    Keys.onDownPressed: {
                        grid.currentIndex = 0
                        grid.forceActiveFocus()
                    }
                    Layout.fillWidth: true
                }
                Flow {
                    spacing: Theme.smallSpacing
                    Layout.fillWidth: true
                    SummaryChip {
                        objectName: "tableCountChip"
                        iconName: "table"
                        text: tables.tableCountText
                        tint: Theme.primary
                    }
                    SummaryChip {
                        objectName: "occupiedCountChip"
                        iconName: "people"
                        text: tables.occupiedCountText
                        tint: Theme.statusOrange
                    }
                }
                QuickOrderCard {
                    objectName: "noTableCard"
                    visible: tables.noTableCardVisible
                    iconName: "restaurant"
                    title: shell.strings["tableOrderHint"] || ""
                    subtitle: shell.strings["noTableHint"] || ""
                    onClicked: tab.noTableChosen()
                    Layout.fillWidth: true
                }
                QuickOrderCard {
                    objectName: "takeAwayCard"
                    visible: tables.takeAwayCardVisible
                    iconName: "takeout"
                    title: shell.strings["takeAway"] || ""
                    subtitle: shell.strings["takeAwayHint"] || ""
                    onClicked: tab.takeAwayChosen()
                    Layout.fillWidth: true
                }
                Item { implicitHeight: 0 }
            }
        }

        // Each cell holds its card and, at the card's end, the 8 between columns; the margin
        // follows the reading direction, so the cards span the grid's width in both.
        delegate: FocusScope {
            id: cell
            required property var model
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight
            focus: GridView.isCurrentItem
            TableCard {
                objectName: "tableCard_" + cell.model.tableId
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: 8
                height: 96
                focus: true
                name: cell.model.name
                detail: cell.model.detail
                footer: cell.model.footer
                statusColor: Theme.tableStatusColors[cell.model.status]
                onClicked: tab.tableChosen(cell.model.tableId)
            }
        }

        footer: Item {
            width: grid.width
            height: tables.noTablesVisible ? Math.max(120, grid.height - (grid.headerItem ? grid.headerItem.height : 0))
                                           : Theme.spacing
            Label {
                objectName: "noTables"
                anchors.centerIn: parent
                visible: tables.noTablesVisible
                text: shell.strings["noTables"] || ""
                color: Theme.textMuted
                font.pixelSize: Theme.bodySize
            }
        }
    }
}
