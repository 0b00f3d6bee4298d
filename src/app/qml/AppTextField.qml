import QtQuick
import QtQuick.Controls
import Tavelo

// A white text field with a square outline border; the label floats above the field. Focusing
// the field (by Tab or from code) puts the caret in it.
FocusScope {
    id: field
    property alias text: input.text
    property alias label: caption.text
    // Shown while the field is empty, also while it has the focus.
    property alias placeholderText: placeholder.text
    property alias echoMode: input.echoMode
    property alias passwordCharacter: input.passwordCharacter
    property alias validator: input.validator
    property alias maximumLength: input.maximumLength
    property alias inputMethodHints: input.inputMethodHints
    property alias horizontalAlignment: input.horizontalAlignment
    property alias font: input.font
    // The action key of an on-screen keyboard (Qt.EnterKeyNext, Qt.EnterKeyDone, …).
    property int enterKeyType: Qt.EnterKeyDefault
    property alias input: input
    // The user changed the text (not a binding); the Enter or action key was pressed.
    signal textEdited()
    signal accepted()
    // What screen readers call it: the label, else the hint. Qt gives a password field no name,
    // so there it is the field's description.
    readonly property string accessibleName: label.length > 0 ? label : placeholderText
    function describePassword() {
        input.Accessible.description = input.echoMode === TextInput.Normal ? "" : accessibleName
    }
    // Once the field is made, and when a screen reader starts: the text field gives its
    // description a value of its own then.
    Component.onCompleted: describePassword()
    onAccessibleNameChanged: describePassword()
    onEchoModeChanged: describePassword()
    Connections {
        target: ScreenReader
        function onActiveChanged() { field.describePassword() }
    }
    implicitWidth: fieldColumn.implicitWidth
    implicitHeight: fieldColumn.implicitHeight

    Column {
        id: fieldColumn
        width: field.width
        spacing: 4

        Label {
            id: caption
            width: field.width
            horizontalAlignment: Text.AlignLeft
            visible: text.length > 0
            color: Theme.textMuted
            font.pixelSize: 13
        }
        TextField {
            id: input
            width: field.width
            leftPadding: 12
            rightPadding: 12
            topInset: 0
            bottomInset: 0
            focus: true
            Accessible.name: field.accessibleName
            color: Theme.textColor
            EnterKey.type: field.enterKeyType
            onTextEdited: field.textEdited()
            onAccepted: field.accepted()
            Label {
                id: placeholder
                anchors.fill: parent
                leftPadding: input.leftPadding
                rightPadding: input.rightPadding
                font: input.font
                color: Theme.textMuted
                opacity: 0.7
                horizontalAlignment: input.horizontalAlignment
                verticalAlignment: Text.AlignVCenter
                visible: input.length === 0 && input.preeditText.length === 0
                elide: Text.ElideRight
            }
            background: Rectangle {
                implicitHeight: Theme.buttonHeight
                color: "white"
                radius: Theme.radius
                border.width: 1
                border.color: input.enabled ? (input.activeFocus ? Theme.primary : Theme.outlineVariant) : "black"
            }
        }
    }
}
