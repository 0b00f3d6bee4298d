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

            // Equal segments side by side, their borders overlapping. A plain row: Qt 6.4's
            // RowLayout left its segments piled up at the start when the choices grew.
            Item {
                Layout.fillWidth: true
                implicitHeight: Theme.buttonHeight
                ButtonGroup { id: connectionGroup }
                Row {
                    id: connectionRow
                    anchors.fill: parent
                    spacing: -1
                    Repeater {
                        id: connectionRepeater
                        // Only the ways this terminal reaches printers.
                        model: settings.printers.connectionChoices
                        delegate: SegmentButton {
                            required property var modelData
                            objectName: "connection_" + modelData.value
                            width: (connectionRow.width + connectionRepeater.count - 1) / Math.max(1, connectionRepeater.count)
                            height: connectionRow.height
                            text: modelData.text
                            iconName: modelData.icon
                            ButtonGroup.group: connectionGroup
                            checked: settings.printers.connection === modelData.value
                            onClicked: settings.printers.connection = modelData.value
                        }
                    }
                }
            }

            // Bluetooth
            ColumnLayout {
                objectName: "bluetoothBlock"
                visible: settings.printers.connection === "bluetooth"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    ChoiceBox {
                        objectName: "bluetoothCombo"
                        label: "Imprimante Bluetooth"
                        model: settings.search.bluetoothChoices
                        currentIndex: settings.search.bluetoothIndex
                        onActivated: (index) => settings.search.chooseBluetooth(index)
                        Layout.fillWidth: true
                    }
                    SearchButton {
                        objectName: "bluetoothSearch"
                        busy: settings.search.searching
                        onClicked: settings.search.searchBluetooth()
                    }
                }
                AppTextField {
                    objectName: "bluetoothAddressField"
                    label: "Adresse MAC Bluetooth"
                    placeholderText: "AA:BB:CC:DD:EE:FF"
                    text: settings.printers.bluetoothAddress
                    onTextEdited: settings.printers.bluetoothAddress = input.text
                    Layout.fillWidth: true
                }
            }

            // USB
            ColumnLayout {
                objectName: "usbBlock"
                visible: settings.printers.connection === "usb"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    ChoiceBox {
                        objectName: "usbCombo"
                        label: "Imprimante USB"
                        hint: "PDA Sunmi ou imprimante OTG"
                        model: settings.search.usbChoices
                        currentIndex: settings.search.usbIndex
                        onActivated: (index) => settings.search.chooseUsb(index)
                        Layout.fillWidth: true
                    }
                    SearchButton {
                        objectName: "usbSearch"
                        busy: settings.search.usbSearching
                        onClicked: settings.search.searchUsb()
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
                visible: settings.printers.connection === "windows"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                ChoiceBox {
                    objectName: "windowsCombo"
                    label: "Imprimante Windows"
                    hint: "Sélectionnez la file d’impression"
                    textRole: ""
                    model: settings.printers.windowsPrinters
                    currentIndex: settings.printers.windowsPrinterIndex
                    onActivated: (index) => settings.printers.chooseWindowsPrinter(index)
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
                visible: settings.printers.connection === "network"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    AppTextField {
                        objectName: "hostField"
                        label: shell.strings["labelPrinterHost"] || ""
                        placeholderText: "192.168.1.60"
                        text: settings.printers.hostText
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        onTextEdited: settings.printers.hostText = input.text
                        Layout.fillWidth: true
                    }
                    SearchButton {
                        objectName: "scanButton"
                        busy: settings.search.searching
                        onClicked: settings.search.scanNetwork()
                    }
                }
                RowLayout {
                    objectName: "scanProgressRow"
                    visible: settings.search.scanning
                    spacing: Theme.spacing
                    Layout.fillWidth: true
                    ProgressBar {
                        objectName: "scanProgress"
                        from: 0
                        to: Math.max(1, settings.search.scanTotal)
                        value: settings.search.scanDone
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "scanProgressText"
                        // A left-to-right mark first: digits and slashes keep their order in Arabic.
                        text: String.fromCodePoint(0x200E) + settings.search.scanDone + " / " + settings.search.scanTotal
                        color: Theme.textMuted
                    }
                    Button {
                        Accessible.onPressAction: clicked()
                        objectName: "scanCancel"
                        text: shell.strings["cancel"] || ""
                        flat: true
                        enabled: !settings.search.scanCancelled
                        font.capitalization: Font.MixedCase
                        onClicked: settings.search.cancelScan()
                    }
                }
                RowLayout {
                    spacing: Theme.spacing
                    Layout.fillWidth: true
                    AppTextField {
                        objectName: "portField"
                        label: shell.strings["labelPrinterPort"] || ""
                        text: settings.printers.portText
                        maximumLength: settings.printers.numberMaxLength
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        inputMethodHints: Qt.ImhDigitsOnly
                        onTextEdited: settings.printers.portText = input.text
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                    AppTextField {
                        objectName: "widthField"
                        label: shell.strings["labelPrinterWidth"] || ""
                        text: settings.printers.widthText
                        maximumLength: settings.printers.numberMaxLength
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        inputMethodHints: Qt.ImhDigitsOnly
                        onTextEdited: settings.printers.widthText = input.text
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                }
            }

            OutlinedButton {
                objectName: "testLocalButton"
                text: shell.strings["testLocalPrinter"] || ""
                iconName: "print"
                enabled: !settings.search.testing
                onClicked: settings.search.testLocalPrinter()
                Layout.fillWidth: true
            }
        }

        SettingsHeading { text: "Mode impression tickets caisse" }
        ChoiceBox {
            objectName: "receiptModeCombo"
            model: settings.printers.receiptModeChoices
            currentIndex: settings.printers.receiptModeIndex
            onActivated: (index) => settings.printers.chooseReceiptMode(index)
            Layout.fillWidth: true
        }
        SettingsHeading { text: "Mode impression préparation" }
        ChoiceBox {
            objectName: "preparationModeCombo"
            model: settings.printers.preparationModeChoices
            currentIndex: settings.printers.preparationModeIndex
            onActivated: (index) => settings.printers.choosePreparationMode(index)
            Layout.fillWidth: true
        }

        SettingsHeading { text: "Imprimantes importées du serveur" }
        OutlinedButton {
            objectName: "testAllButton"
            text: shell.strings["testAllPrinters"] || ""
            iconName: "print"
            enabled: !settings.search.testing
            onClicked: settings.search.testAllPrinters()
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
                    model: settings.printers.serverPrinterRows
                    delegate: PrinterRow {
                        required property var modelData
                        required property int index
                        objectName: "serverPrinterRow_" + index
                        title: modelData.title
                        subtitle: modelData.subtitle
                        testName: "testPrinter_" + index
                        testEnabled: !settings.search.testing
                        onTestClicked: settings.search.testPrinter(index)
                        Layout.fillWidth: true
                    }
                }
                PrinterRow {
                    objectName: "defaultPrinterRow"
                    visible: settings.printers.defaultPrinterVisible
                    title: shell.strings["defaultPrinter"] || ""
                    subtitle: settings.printers.defaultPrinterSubtitle
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "noImportedPrinter"
                    visible: settings.printers.noImportedPrinter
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
                enabled: !settings.printers.importing
                onClicked: settings.printers.importFromServer()
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            Button {
                Accessible.onPressAction: clicked()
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
                model: settings.search.discoveredRows
                delegate: ItemDelegate {
                    id: discoveredRow
                    Accessible.onPressAction: clicked()
                    required property var modelData
                    required property int index
                    objectName: "discoveredRow_" + index
                    text: modelData.text
                    Layout.fillWidth: true
                    contentItem: Label {
                        // "192.168.1.60 :9100" reads left to right in every language (a left-to-right
                        // mark first: Qt 6.4 lays out a line made only of an isolate right to left).
                        text: String.fromCodePoint(0x200E) + discoveredRow.modelData.text
                        color: Theme.textColor
                        font.pixelSize: Theme.bodySize
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    onClicked: {
                        discoveredDialog.close()
                        settings.search.chooseDiscovered(index)
                    }
                }
            }
        }
        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            background: null
            Button {
                Accessible.onPressAction: clicked()
                objectName: "discoveredCancel"
                text: shell.strings["cancel"] || ""
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
