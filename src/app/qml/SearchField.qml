import QtQuick
import QtQuick.Controls

// A search field: a search icon, the hint, and a clear button (×) while it holds text.
TextField {
    id: field
    property bool clearVisible: text.length > 0
    signal cleared()

    // The icon sits at the start and the clear button at the end, in both directions.
    readonly property real startPadding: 44
    readonly property real endPadding: clearVisible ? 44 : 12
    leftPadding: field.LayoutMirroring.enabled ? field.endPadding : field.startPadding
    rightPadding: field.LayoutMirroring.enabled ? field.startPadding : field.endPadding
    topInset: 0
    bottomInset: 0
    implicitHeight: Theme.buttonHeight
    color: Theme.textColor
    selectByMouse: true
    Accessible.name: placeholderText
    background: Rectangle {
        color: "white"
        radius: Theme.radius
        border.width: 1
        border.color: field.activeFocus ? Theme.primary : Theme.outlineVariant
    }
    AppIcon {
        name: "search"
        color: Theme.textMuted
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    ToolButton {
        Accessible.onPressAction: clicked()
        objectName: field.objectName + "Clear"
        visible: field.clearVisible
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.TabFocus
        Accessible.name: shell.strings["clearSearch"] || ""
        contentItem: AppIcon {
            name: "close"
            color: Theme.textMuted
        }
        onClicked: {
            field.cleared()
            field.forceActiveFocus()
        }
    }
}
