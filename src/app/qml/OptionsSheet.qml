import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavelo

// The options of one product: a check box per option with its price delta, and "Ajouter".
BottomSheet {
    id: sheet
    property OrderViewModel order
    // Closed by "Ajouter" rather than dismissed.
    property bool confirmed: false

    neededHeight: content.implicitHeight + Theme.spacing
    onAboutToShow: confirmed = false
    // The answer is given once the sheet has slid away, so that its rows stay in place
    // while it goes.
    onClosed: confirmed ? order.confirmOptions() : order.dismissOptions()

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.smallSpacing

        Label {
            objectName: "optionsTitle"
            text: sheet.order ? sheet.order.optionsTitle : ""
            font.pixelSize: 20
            font.bold: true
            color: Theme.textColor
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            text: shell.strings["options"] || ""
            color: Theme.textMuted
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Repeater {
            model: sheet.order ? sheet.order.optionRows : []
            delegate: CheckDelegate {
                id: optionRow
                required property var modelData
                required property int index
                objectName: "optionRow_" + modelData.id
                // The text also places the check box at the row's end.
                text: modelData.label
                checked: modelData.checked
                focusPolicy: Qt.StrongFocus
                Layout.fillWidth: true
                contentItem: Column {
                    Label {
                        width: parent.width
                        text: optionRow.modelData.label
                        color: Theme.textColor
                        font.pixelSize: Theme.bodySize
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Label {
                        width: parent.width
                        visible: text.length > 0
                        text: optionRow.modelData.subtitle
                        color: Theme.textMuted
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                onToggled: sheet.order.toggleOption(index)
            }
        }
        Button {
            Accessible.onPressAction: clicked()
            id: addButton
            objectName: "optionsAdd"
            text: shell.strings["add"] || ""
            highlighted: true
            topInset: 0
            bottomInset: 0
            implicitHeight: Theme.buttonHeight
            font.capitalization: Font.MixedCase
            contentItem: ButtonContent {
                text: addButton.text
                iconName: "add"
                font: addButton.font
                color: Theme.textOnPrimary
            }
            onClicked: {
                sheet.confirmed = true
                sheet.close()
            }
            Layout.fillWidth: true
            Layout.topMargin: Theme.smallSpacing
        }
    }
}
