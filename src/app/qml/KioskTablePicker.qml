import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The table of a kiosk order eaten on the spot: one row per table (name and code). Tapping a
// row closes the picker and reports the table; closing it otherwise reports nothing.
BottomSheet {
    id: picker
    property var tables: []
    signal chosen(var tableId)

    function openWith(rows) {
        tables = rows
        open()
    }

    neededHeight: content.implicitHeight + Theme.spacing

    Flickable {
        id: area
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: area.width
            spacing: 4

            Label {
                text: shell.strings["tableNumber"] || ""
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                color: Theme.textColor
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing
                Layout.rightMargin: Theme.spacing
            }
            Label {
                text: shell.strings["chooseTableNumber"] || ""
                color: Theme.textMuted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing
                Layout.rightMargin: Theme.spacing
                Layout.bottomMargin: Theme.smallSpacing
            }
            Repeater {
                model: picker.tables
                delegate: ItemDelegate {
                    id: tableRow
                    Accessible.onPressAction: clicked()
                    required property var modelData
                    objectName: "pickTable_" + modelData.id
                    Accessible.name: modelData.name
                    implicitHeight: 60
                    leftPadding: Theme.spacing
                    rightPadding: Theme.spacing
                    Layout.fillWidth: true
                    background: Rectangle {
                        color: tableRow.down ? Theme.primaryContainer : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: Theme.spacing
                        AppIcon {
                            name: "table"
                            color: Theme.primary
                        }
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            Label {
                                text: tableRow.modelData.name
                                font.pixelSize: Theme.bodySize
                                color: Theme.textColor
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                text: tableRow.modelData.code
                                visible: text.length > 0
                                color: Theme.textMuted
                                font.pixelSize: 12
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                        }
                    }
                    onClicked: {
                        picker.close()
                        picker.chosen(tableRow.modelData.id)
                    }
                }
            }
        }
    }
}
