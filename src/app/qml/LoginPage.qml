import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

// Signs a staff member in with a PIN or with an e-mail address and a password; also chooses
// the language and forgets the terminal's pairing.
Page {
    id: page
    objectName: "loginPage"
    background: Rectangle { color: Theme.background }

    LoginViewModel {
        id: login
        objectName: "loginViewModel"
        services: screens
    }

    Component.onCompleted: pinField.input.forceActiveFocus()

    CenteredContent {
        anchors.fill: parent
        maxContentWidth: 430

        RowLayout {
            Layout.fillWidth: true

            IconTile {
                iconName: "person"
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                Accessible.onPressAction: clicked()
                objectName: "languageButton"
                implicitWidth: 48
                implicitHeight: 48
                contentItem: AppIcon {
                    name: "language"
                    size: 24
                    color: Theme.textColor
                }
                ToolTip.visible: hovered
                ToolTip.text: shell.strings["language"] || ""
                Accessible.name: ToolTip.text
                onClicked: languageSheet.open()
            }
        }
        Label {
            objectName: "loginTitle"
            text: shell.strings["loginTitle"] || ""
            font.pixelSize: 26
            font.bold: true
            color: Theme.textColor
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            objectName: "loginSubtitle"
            text: login.subtitle
            font.pixelSize: Theme.bodySize
            color: Theme.textMuted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.topMargin: 2 - Theme.spacing
        }
        Rectangle {
            objectName: "loginNoticeBox"
            visible: login.noticeVisible
            color: Theme.primaryContainer
            radius: Theme.radius
            implicitHeight: noticeLabel.implicitHeight + 2 * Theme.smallSpacing + 4
            Layout.fillWidth: true

            Label {
                id: noticeLabel
                objectName: "loginNotice"
                anchors.fill: parent
                anchors.margins: Theme.smallSpacing + 2
                text: login.notice
                color: Theme.textOnPrimaryContainer
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
            }
        }
        RowLayout {
            spacing: -1
            Layout.fillWidth: true

            ButtonGroup {
                id: modeGroup
            }
            SegmentButton {
                objectName: "pinModeButton"
                text: shell.strings["loginWithPin"] || ""
                iconName: "dialpad"
                ButtonGroup.group: modeGroup
                checked: login.pinMode
                onClicked: login.pinMode = true
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            SegmentButton {
                objectName: "emailModeButton"
                text: shell.strings["loginWithEmail"] || ""
                iconName: "mail"
                ButtonGroup.group: modeGroup
                checked: !login.pinMode
                onClicked: login.pinMode = false
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
        AppTextField {
            id: pinField
            objectName: "pinField"
            visible: login.pinMode
            label: shell.strings["pin"] || ""
            placeholderText: "••••"
            text: login.pin
            echoMode: TextInput.Password
            passwordCharacter: "•"
            maximumLength: login.pinMaxLength
            validator: RegularExpressionValidator { regularExpression: login.pinPattern }
            inputMethodHints: Qt.ImhDigitsOnly
            enterKeyType: Qt.EnterKeyDone
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 28
            font.letterSpacing: 10
            onTextEdited: login.pin = text
            onAccepted: login.submit()
            Layout.fillWidth: true
        }
        AppTextField {
            id: emailField
            objectName: "emailField"
            visible: !login.pinMode
            label: shell.strings["email"] || ""
            text: login.email
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            enterKeyType: Qt.EnterKeyNext
            onTextEdited: login.email = text
            onAccepted: passwordField.input.forceActiveFocus()
            Layout.fillWidth: true
        }
        AppTextField {
            id: passwordField
            objectName: "passwordField"
            visible: !login.pinMode
            label: shell.strings["password"] || ""
            text: login.password
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            enterKeyType: Qt.EnterKeyDone
            onTextEdited: login.password = text
            onAccepted: login.submit()
            Layout.fillWidth: true
        }
        Label {
            objectName: "loginError"
            text: login.errorText
            visible: login.errorVisible
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Button {
            Accessible.onPressAction: clicked()
            id: signInButton
            objectName: "signInButton"
            text: shell.strings["signIn"] || ""
            highlighted: true
            enabled: login.signInEnabled
            topInset: 0
            bottomInset: 0
            implicitHeight: Theme.buttonHeight
            contentItem: ButtonContent {
                text: signInButton.text
                iconName: "login"
                mirrorIconInRtl: true
                busy: login.busy
                font: signInButton.font
                color: signInButton.enabled ? Theme.textOnPrimary : Theme.disabledContent
            }
            onClicked: login.submit()
            Layout.fillWidth: true
        }
        Button {
            Accessible.onPressAction: clicked()
            id: changeTerminalButton
            objectName: "changeTerminalButton"
            text: shell.strings["changeServer"] || ""
            flat: true
            enabled: login.changeTerminalEnabled
            contentItem: ButtonContent {
                text: changeTerminalButton.text
                iconName: "device"
                font: changeTerminalButton.font
                color: changeTerminalButton.enabled ? Theme.primary : Theme.disabledContent
            }
            onClicked: changeTerminalDialog.open()
            Layout.alignment: Qt.AlignHCenter
        }
    }

    Dialog {
        id: changeTerminalDialog
        objectName: "changeTerminalDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, page.width - 48)
        modal: true
        title: shell.strings["changeServer"] || ""
        Material.background: Theme.surface
        background: Rectangle {
            color: Theme.surface
            radius: Theme.radius
            border.width: 1
            border.color: Theme.outlineVariant
        }

        Label {
            width: parent.width
            text: shell.strings["pairingInstruction"] || ""
            color: Theme.textMuted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }

        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            background: null
            Button {
                Accessible.onPressAction: clicked()
                objectName: "changeTerminalCancel"
                text: shell.strings["cancel"] || ""
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                Accessible.onPressAction: clicked()
                objectName: "changeTerminalConfirm"
                text: shell.strings["changeServer"] || ""
                highlighted: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: login.changeTerminal()
    }

    LanguageSheet {
        id: languageSheet
        objectName: "languageSheet"
        languages: login.languages
        onChosen: code => login.chooseLanguage(code)
    }
}
