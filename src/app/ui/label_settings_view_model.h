#pragma once

#include "printing/label_printer_settings.h"
#include "printing/discovered_printer.h"
#include "printing/usb_printer_device.h"
#include "ui/page_view_model.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class Clock;
class PrinterTransport;

// The printer settings page: the label print mode and language, the local printer (network,
// Bluetooth, USB or Windows) with its searches, the print modes of receipts and preparation
// tickets, and the printers imported from the backend with their test prints. Nothing is stored
// until save(), which then asks the page to close.
class LabelSettingsViewModel : public PageViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString labelMode READ labelMode WRITE setLabelMode NOTIFY changed)
    Q_PROPERTY(bool localMode READ localMode NOTIFY changed)
    Q_PROPERTY(QString modeHint READ modeHint NOTIFY changed)
    Q_PROPERTY(QString connection READ connection WRITE setConnection NOTIFY changed)
    Q_PROPERTY(QVariantList connectionChoices READ connectionChoices NOTIFY changed)
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(QVariantList receiptModeChoices READ receiptModeChoices NOTIFY changed)
    Q_PROPERTY(int receiptModeIndex READ receiptModeIndex NOTIFY changed)
    Q_PROPERTY(QVariantList preparationModeChoices READ preparationModeChoices NOTIFY changed)
    Q_PROPERTY(int preparationModeIndex READ preparationModeIndex NOTIFY changed)
    Q_PROPERTY(QVariantList bluetoothChoices READ bluetoothChoices NOTIFY changed)
    Q_PROPERTY(int bluetoothIndex READ bluetoothIndex NOTIFY changed)
    Q_PROPERTY(QString bluetoothAddress READ bluetoothAddress WRITE setBluetoothAddress NOTIFY changed)
    Q_PROPERTY(QVariantList usbChoices READ usbChoices NOTIFY changed)
    Q_PROPERTY(int usbIndex READ usbIndex NOTIFY changed)
    Q_PROPERTY(QStringList windowsPrinters READ windowsPrinters NOTIFY changed)
    Q_PROPERTY(int windowsPrinterIndex READ windowsPrinterIndex NOTIFY changed)
    Q_PROPERTY(QString hostText READ hostText WRITE setHostText NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString widthText READ widthText WRITE setWidthText NOTIFY changed)
    Q_PROPERTY(int numberMaxLength READ numberMaxLength CONSTANT)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool usbSearching READ usbSearching NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool scanCancelled READ scanCancelled NOTIFY changed)
    Q_PROPERTY(int scanDone READ scanDone NOTIFY changed)
    Q_PROPERTY(int scanTotal READ scanTotal NOTIFY changed)
    Q_PROPERTY(QVariantList discoveredRows READ discoveredRows NOTIFY changed)
    Q_PROPERTY(QVariantList serverPrinterRows READ serverPrinterRows NOTIFY changed)
    Q_PROPERTY(bool defaultPrinterVisible READ defaultPrinterVisible NOTIFY changed)
    Q_PROPERTY(QString defaultPrinterSubtitle READ defaultPrinterSubtitle NOTIFY changed)
    Q_PROPERTY(bool noImportedPrinter READ noImportedPrinter NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    static constexpr int kNumberMaxLength = 5;

    explicit LabelSettingsViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] QString loadError() const { return m_loadError; }

    [[nodiscard]] QString labelMode() const { return m_settings.mode; }
    // "local" or "agent"; any other value is ignored. The connection block keeps its values.
    void setLabelMode(const QString &mode);
    [[nodiscard]] bool localMode() const { return m_settings.isLocal(); }
    [[nodiscard]] QString modeHint() const;
    [[nodiscard]] QString connection() const { return m_settings.connection; }
    // "network", "bluetooth", "usb" or "windows", when this terminal reaches printers that way;
    // the other blocks keep their values.
    void setConnection(const QString &connection);
    // The ways offered: value, text and icon of each. Only the ways this terminal reaches
    // printers, and the one stored (so it shows, and can be left).
    [[nodiscard]] QVariantList connectionChoices() const;

    // Rows of the drop-downs: value and text.
    [[nodiscard]] QVariantList languageChoices() const;
    [[nodiscard]] int languageIndex() const;
    [[nodiscard]] QVariantList receiptModeChoices() const;
    [[nodiscard]] int receiptModeIndex() const;
    [[nodiscard]] QVariantList preparationModeChoices() const;
    [[nodiscard]] int preparationModeIndex() const;
    // The printers of the last Bluetooth search, by name.
    [[nodiscard]] QVariantList bluetoothChoices() const;
    // The current address's row, or -1 when it is not listed.
    [[nodiscard]] int bluetoothIndex() const;
    [[nodiscard]] QString bluetoothAddress() const { return m_settings.bluetoothAddress; }
    void setBluetoothAddress(const QString &address);
    // The devices of the last USB search: "name · manufacturer" (the name alone without one).
    [[nodiscard]] QVariantList usbChoices() const;
    // The selected device's row, or -1 when it is not listed (it stays selected and is saved).
    [[nodiscard]] int usbIndex() const;
    [[nodiscard]] QStringList windowsPrinters() const { return m_windowsPrinters; }
    [[nodiscard]] int windowsPrinterIndex() const { return int(m_windowsPrinters.indexOf(m_settings.windowsPrinter)); }

    [[nodiscard]] QString hostText() const { return m_hostText; }
    void setHostText(const QString &text);
    [[nodiscard]] QString portText() const { return m_portText; }
    // Keeps digits only, at most kNumberMaxLength.
    void setPortText(const QString &text);
    [[nodiscard]] QString widthText() const { return m_widthText; }
    void setWidthText(const QString &text);
    [[nodiscard]] int numberMaxLength() const { return kNumberMaxLength; }

    // A network scan or a Bluetooth search runs (one flag for both).
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] bool usbSearching() const { return m_usbSearching; }
    // The network scan runs: its progress shows, with a cancel.
    [[nodiscard]] bool scanning() const { return m_scanning; }
    [[nodiscard]] bool scanCancelled() const { return m_scanCancelled; }
    [[nodiscard]] int scanDone() const { return m_scanDone; }
    [[nodiscard]] int scanTotal() const { return m_scanTotal; }
    // The printers found by the last scan: "name :port".
    [[nodiscard]] QVariantList discoveredRows() const;

    // One row per imported printer: title and subtitle.
    [[nodiscard]] QVariantList serverPrinterRows() const;
    [[nodiscard]] bool defaultPrinterVisible() const;
    [[nodiscard]] QString defaultPrinterSubtitle() const;
    [[nodiscard]] bool noImportedPrinter() const;
    [[nodiscard]] bool testing() const { return m_testing; }
    [[nodiscard]] bool importing() const { return m_importing; }
    [[nodiscard]] bool saving() const { return m_saving; }

    // The settings as save() stores them.
    [[nodiscard]] LabelPrinterSettings settingsToSave() const;

    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void chooseReceiptMode(int index);
    Q_INVOKABLE void choosePreparationMode(int index);
    Q_INVOKABLE void chooseBluetooth(int index);
    // Selects the device, then asks for the permission to use it.
    Q_INVOKABLE void chooseUsb(int index);
    Q_INVOKABLE void chooseWindowsPrinter(int index);
    // Takes a printer found by the scan: its host and port go into the fields.
    Q_INVOKABLE void chooseDiscovered(int index);

    Q_INVOKABLE void save();
    Q_INVOKABLE void importFromServer();
    Q_INVOKABLE void testPrinter(int index);
    Q_INVOKABLE void testAllPrinters();
    // Sends the test ticket to the local printer as chosen on the page (saved or not).
    Q_INVOKABLE void testLocalPrinter();
    Q_INVOKABLE void scanNetwork();
    // The scan stops after the probes under way; what it found is dropped.
    Q_INVOKABLE void cancelScan();
    Q_INVOKABLE void searchUsb();
    Q_INVOKABLE void searchBluetooth();

    // Texts of the few outcomes the backend table does not hold.
    static constexpr auto kAllPrintersAnswered = "Toutes les imprimantes ont répondu.";
    static constexpr auto kNoUsbPrinter = "Aucune imprimante USB détectée. Branchez l’imprimante ou le PDA.";
    static constexpr auto kAllowUsbPrinter = "Autorisez l’imprimante USB dans la fenêtre Android.";

signals:
    void changed();
    // The scan found printers: the page lists them in a dialog.
    void discoveredPrintersFound();
    // Saved: the page closes.
    void closeRequested();

protected:
    void opened() override;

private:
    // Keeps the digits of the text, at most kNumberMaxLength.
    void setDigits(QString &field, const QString &text);
    QCoro::Task<> _load();
    QCoro::Task<> _save();
    QCoro::Task<> _import();
    QCoro::Task<> _testOne(QJsonObject printer);
    [[nodiscard]] QStringList offeredConnections() const;
    QCoro::Task<> _testAll();
    QCoro::Task<> _scan();
    QCoro::Task<> _searchUsb();
    QCoro::Task<> _searchBluetooth();
    QCoro::Task<> _askUsbPermission(UsbPrinterDevice device);
    // Sends the test ticket; the failure's message, or nothing when the printer took it.
    static QCoro::Task<std::optional<QString>> _test(std::shared_ptr<PrinterTransport> transport,
                                                     std::shared_ptr<const Clock> clock, QJsonObject printer);
    // "Test envoyé à Cuisine."
    [[nodiscard]] QString testSentText(const QJsonObject &printer) const;

    bool m_loaded = false;
    QString m_loadError;
    LabelPrinterSettings m_settings;
    QString m_receiptMode = QStringLiteral("local");
    QString m_preparationMode = QStringLiteral("local");
    QStringList m_windowsPrinters;
    QList<UsbPrinterDevice> m_usbDevices;
    QList<DiscoveredPrinter> m_bluetoothPrinters;
    QList<DiscoveredPrinter> m_discovered;
    QList<QJsonObject> m_serverPrinters;
    std::optional<QString> m_serverHost;
    std::optional<int> m_serverPort;
    std::optional<int> m_serverWidth;
    QString m_hostText;
    QString m_portText;
    QString m_widthText;
    bool m_searching = false;
    bool m_usbSearching = false;
    bool m_scanning = false;
    bool m_scanCancelled = false;
    int m_scanDone = 0;
    int m_scanTotal = 0;
    bool m_testing = false;
    bool m_importing = false;
    bool m_saving = false;
};
