import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

// The printer settings page: the label print mode and language, the local printer with its
// searches, the print modes of receipts and preparation tickets, and the printers imported from
// the backend. Opened over the home screen; it asks to close after saving.
Page {
    id: page
    objectName: "labelSettingsPage"
    signal message(string text, int durationMs)
    signal closeRequested()
    background: Rectangle { color: Theme.background }

    LabelSettingsViewModel {
        id: settings
        objectName: "labelSettingsViewModel"
        services: screens
        onMessage: (text, durationMs) => page.message(text, durationMs)
        onCloseRequested: page.closeRequested()
        onDiscoveredPrintersFound: discoveredDialog.open()
    }
    Component.onDestruction: settings.close()

    header: AppTitleBar {
        title: shell.strings["labelPrinter"] || ""
        backVisible: true
        scrolledUnder: form.contentY > 0
        onBack: page.closeRequested()
    }

    BusyIndicator {
        objectName: "labelSettingsLoading"
        anchors.centerIn: parent
        visible: !settings.loaded && settings.loadError.length === 0
        running: visible
    }
    Label {
        objectName: "labelSettingsLoadError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: settings.loadError.length > 0
        text: settings.loadError
        color: Theme.error
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    CenteredContent {
        id: form
        objectName: "labelSettingsForm"
        anchors.fill: parent
        visible: settings.loaded
        maxContentWidth: 640
        spacing: Theme.smallSpacing

        SettingsHeading { text: shell.strings["labelPrintMode"] || "" }
        RowLayout {
            spacing: -1
            Layout.fillWidth: true
            ButtonGroup { id: labelModeGroup }
            SegmentButton {
                objectName: "labelModeAgent"
                text: shell.strings["labelAgentMode"] || ""
                ButtonGroup.group: labelModeGroup
                checked: !settings.localMode
                onClicked: settings.labelMode = "agent"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            SegmentButton {
                objectName: "labelModeLocal"
                text: shell.strings["labelLocalMode"] || ""
                ButtonGroup.group: labelModeGroup
                checked: settings.localMode
                onClicked: settings.labelMode = "local"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
        ChoiceBox {
            objectName: "languageCombo"
            label: shell.strings["printLanguage"] || ""
            model: settings.languageChoices
            currentIndex: settings.languageIndex
            onActivated: (index) => settings.chooseLanguage(index)
            Layout.fillWidth: true
        }
        Label {
            objectName: "labelModeHint"
            text: settings.modeHint
            color: Theme.textMuted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        ColumnLayout {
            objectName: "connectionBlock"
            visible: settings.localMode
            spacing: Theme.smallSpacing
            Layout.fillWidth: true
            Layout.topMargin: Theme.smallSpacing

            RowLayout {
                spacing: -1
                Layout.fillWidth: true
                ButtonGroup { id: connectionGroup }
                Repeater {
                    // Only the ways this terminal reaches printers.
                    model: settings.connectionChoices
                    delegate: SegmentButton {
                        required property var modelData
                        objectName: "connection_" + modelData.value
                        text: modelData.text
                        iconName: modelData.icon
                        ButtonGroup.group: connectionGroup
                        checked: settings.connection === modelData.value
                        onClicked: settings.connection = modelData.value
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                }
            }

            // Bluetooth
            ColumnLayout {
                objectName: "bluetoothBlock"
                visible: settings.connection === "bluetooth"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    ChoiceBox {
                        objectName: "bluetoothCombo"
                        label: "Imprimante Bluetooth"
                        model: settings.bluetoothChoices
                        currentIndex: settings.bluetoothIndex
                        onActivated: (index) => settings.chooseBluetooth(index)
                        Layout.fillWidth: true
                    }
                    SearchButton {
                        objectName: "bluetoothSearch"
                        busy: settings.searching
                        onClicked: settings.searchBluetooth()
                    }
                }
                AppTextField {
                    objectName: "bluetoothAddressField"
                    label: "Adresse MAC Bluetooth"
                    placeholderText: "AA:BB:CC:DD:EE:FF"
                    text: settings.bluetoothAddress
                    onTextEdited: settings.bluetoothAddress = input.text
                    Layout.fillWidth: true
                }
            }

            // USB
            ColumnLayout {
                objectName: "usbBlock"
                visible: settings.connection === "usb"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    ChoiceBox {
                        objectName: "usbCombo"
                        label: "Imprimante USB"
                        hint: "PDA Sunmi ou imprimante OTG"
                        model: settings.usbChoices
                        currentIndex: settings.usbIndex
                        onActivated: (index) => settings.chooseUsb(index)
                        Layout.fillWidth: true
                    }
                    SearchButton {
                        objectName: "usbSearch"
                        busy: settings.usbSearching
                        onClicked: settings.searchUsb()
                    }
                }
                Label {
                    text: "L’imprimante intégrée du PDA ou une imprimante USB/OTG est utilisée directement. "
                          + "La permission Android est demandée au premier ticket."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            // Windows
            ColumnLayout {
                objectName: "windowsBlock"
                visible: settings.connection === "windows"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                ChoiceBox {
                    objectName: "windowsCombo"
                    label: "Imprimante Windows"
                    hint: "Sélectionnez la file d’impression"
                    textRole: ""
                    model: settings.windowsPrinters
                    currentIndex: settings.windowsPrinterIndex
                    onActivated: (index) => settings.chooseWindowsPrinter(index)
                    Layout.fillWidth: true
                }
                Label {
                    text: "L’imprimante doit être installée dans Windows. L’impression ESC/POS brute contourne le pilote."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }

            // Network
            ColumnLayout {
                objectName: "networkBlock"
                visible: settings.connection === "network"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    AppTextField {
                        objectName: "hostField"
                        label: shell.strings["labelPrinterHost"] || ""
                        placeholderText: "192.168.1.60"
                        text: settings.hostText
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        onTextEdited: settings.hostText = input.text
                        Layout.fillWidth: true
                    }
                    SearchButton {
                        objectName: "scanButton"
                        busy: settings.searching
                        onClicked: settings.scanNetwork()
                    }
                }
                RowLayout {
                    objectName: "scanProgressRow"
                    visible: settings.scanning
                    spacing: Theme.spacing
                    Layout.fillWidth: true
                    ProgressBar {
                        objectName: "scanProgress"
                        from: 0
                        to: Math.max(1, settings.scanTotal)
                        value: settings.scanDone
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "scanProgressText"
                        // A left-to-right mark first: digits and slashes keep their order in Arabic.
                        text: String.fromCodePoint(0x200E) + settings.scanDone + " / " + settings.scanTotal
                        color: Theme.textMuted
                    }
                    Button {
                        objectName: "scanCancel"
                        text: shell.strings["cancel"] || ""
                        flat: true
                        enabled: !settings.scanCancelled
                        font.capitalization: Font.MixedCase
                        onClicked: settings.cancelScan()
                    }
                }
                RowLayout {
                    spacing: Theme.spacing
                    Layout.fillWidth: true
                    AppTextField {
                        objectName: "portField"
                        label: shell.strings["labelPrinterPort"] || ""
                        text: settings.portText
                        maximumLength: settings.numberMaxLength
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        inputMethodHints: Qt.ImhDigitsOnly
                        onTextEdited: settings.portText = input.text
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                    AppTextField {
                        objectName: "widthField"
                        label: shell.strings["labelPrinterWidth"] || ""
                        text: settings.widthText
                        maximumLength: settings.numberMaxLength
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        inputMethodHints: Qt.ImhDigitsOnly
                        onTextEdited: settings.widthText = input.text
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                }
            }

            OutlinedButton {
                objectName: "testLocalButton"
                text: shell.strings["testLocalPrinter"] || ""
                iconName: "print"
                enabled: !settings.testing
                onClicked: settings.testLocalPrinter()
                Layout.fillWidth: true
            }
        }

        SettingsHeading { text: "Mode impression tickets caisse" }
        ChoiceBox {
            objectName: "receiptModeCombo"
            model: settings.receiptModeChoices
            currentIndex: settings.receiptModeIndex
            onActivated: (index) => settings.chooseReceiptMode(index)
            Layout.fillWidth: true
        }
        SettingsHeading { text: "Mode impression préparation" }
        ChoiceBox {
            objectName: "preparationModeCombo"
            model: settings.preparationModeChoices
            currentIndex: settings.preparationModeIndex
            onActivated: (index) => settings.choosePreparationMode(index)
            Layout.fillWidth: true
        }

        SettingsHeading { text: "Imprimantes importées du serveur" }
        OutlinedButton {
            objectName: "testAllButton"
            text: shell.strings["testAllPrinters"] || ""
            iconName: "print"
            enabled: !settings.testing
            onClicked: settings.testAllPrinters()
            Layout.fillWidth: true
        }
        AppCard {
            objectName: "importedPrinters"
            padding: 0
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: 0
                Repeater {
                    model: settings.serverPrinterRows
                    delegate: PrinterRow {
                        required property var modelData
                        required property int index
                        objectName: "serverPrinterRow_" + index
                        title: modelData.title
                        subtitle: modelData.subtitle
                        testName: "testPrinter_" + index
                        testEnabled: !settings.testing
                        onTestClicked: settings.testPrinter(index)
                        Layout.fillWidth: true
                    }
                }
                PrinterRow {
                    objectName: "defaultPrinterRow"
                    visible: settings.defaultPrinterVisible
                    title: shell.strings["defaultPrinter"] || ""
                    subtitle: settings.defaultPrinterSubtitle
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "noImportedPrinter"
                    visible: settings.noImportedPrinter
                    text: "Aucune imprimante importée pour l’instant."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    padding: Theme.spacing
                    Layout.fillWidth: true
                }
            }
        }
    }

    footer: ToolBar {
        visible: settings.loaded
        implicitHeight: Theme.buttonHeight + 2 * Theme.smallSpacing
        background: Rectangle {
            color: Theme.surface
            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 1
                color: Theme.outlineVariant
            }
        }
        RowLayout {
            // As wide as the form above it.
            width: Math.min(640, parent.width - 2 * Theme.spacing)
            anchors.centerIn: parent
            spacing: Theme.spacing
            OutlinedButton {
                objectName: "importButton"
                text: shell.strings["importLabel"] || ""
                iconName: "retry"
                enabled: !settings.importing
                onClicked: settings.importFromServer()
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            Button {
                id: saveButton
                objectName: "saveButton"
                text: shell.strings["save"] || ""
                highlighted: true
                enabled: !settings.saving
                topInset: 0
                bottomInset: 0
                implicitHeight: Theme.buttonHeight
                contentItem: ButtonContent {
                    text: saveButton.text
                    iconName: "check"
                    busy: settings.saving
                    font: saveButton.font
                    color: saveButton.enabled ? Theme.textOnPrimary : Theme.disabledContent
                }
                onClicked: settings.save()
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }

    Dialog {
        id: discoveredDialog
        objectName: "discoveredDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? Math.min(440, parent.width - 48) : 440
        modal: true
        title: shell.strings["networkPrinters"] || ""
        Material.background: Theme.surface
        background: Rectangle {
            color: Theme.surface
            border.width: 1
            border.color: Theme.outlineVariant
        }
        ColumnLayout {
            width: parent.width
            spacing: 0
            Repeater {
                model: settings.discoveredRows
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "discoveredRow_" + index
                    text: modelData.text
                    Layout.fillWidth: true
                    contentItem: Label {
                        // "192.168.1.60 :9100" reads left to right in every language (a left-to-right
                        // mark first: Qt 6.4 lays out a line made only of an isolate right to left).
                        text: String.fromCodePoint(0x200E) + modelData.text
                        color: Theme.textColor
                        font.pixelSize: Theme.bodySize
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    onClicked: {
                        discoveredDialog.close()
                        settings.chooseDiscovered(index)
                    }
                }
            }
        }
        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            background: null
            Button {
                objectName: "discoveredCancel"
                text: shell.strings["cancel"] || ""
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
