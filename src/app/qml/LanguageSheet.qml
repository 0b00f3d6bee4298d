import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A bottom sheet listing the languages. `languages` holds rows with code, label (the code in
// capitals), name and selected; tapping a row closes the sheet and reports its code.
Drawer {
    id: sheet
    property var languages: []
    // The login screen shows each language's code before its name; the profile tab does not.
    property bool showCodes: true
    signal chosen(string code)

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: rows.implicitHeight + 2 * Theme.smallSpacing
    dragMargin: 0
    modal: true
    focus: true
    background: Rectangle {
        color: Theme.surface
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: Theme.outlineVariant
        }
    }

    ColumnLayout {
        id: rows
        // The rows keep a readable width on a wide window.
        width: Math.min(parent.width, 640)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Theme.smallSpacing
        spacing: 0

        Repeater {
            model: sheet.languages
            delegate: ItemDelegate {
                id: languageRow
                Accessible.onPressAction: clicked()
                required property var modelData
                objectName: "languageRow_" + modelData.code
                Layout.fillWidth: true
                implicitHeight: 56
                leftPadding: Theme.spacing * 1.5
                rightPadding: Theme.spacing * 1.5
                background: Rectangle {
                    color: languageRow.down ? Theme.primaryContainer : "transparent"
                }
                contentItem: RowLayout {
                    spacing: Theme.spacing
                    Label {
                        visible: sheet.showCodes
                        text: languageRow.modelData.label || ""
                        font.bold: true
                        color: Theme.primary
                        horizontalAlignment: Text.AlignLeft
                        Layout.preferredWidth: 40
                    }
                    Label {
                        text: languageRow.modelData.name
                        font.pixelSize: Theme.bodySize
                        color: Theme.textColor
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    AppIcon {
                        objectName: "languageCheck_" + languageRow.modelData.code
                        name: "check"
                        color: Theme.primary
                        visible: languageRow.modelData.selected
                    }
                }
                onClicked: {
                    sheet.close()
                    sheet.chosen(languageRow.modelData.code)
                }
            }
        }
    }
}
