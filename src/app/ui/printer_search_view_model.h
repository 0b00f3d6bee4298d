#pragma once

#include "printing/discovered_printer.h"
#include "printing/usb_printer_device.h"
#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>

class Clock;
class PrinterSettingsViewModel;
class PrinterTransport;

// The printer settings page's searches and test prints: the network scan (with its progress
// and a cancel), the USB and Bluetooth searches, whose finds become the local printer when
// chosen, and the test tickets of the imported printers and of the local printer.
class PrinterSearchViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList bluetoothChoices READ bluetoothChoices NOTIFY changed)
    Q_PROPERTY(int bluetoothIndex READ bluetoothIndex NOTIFY changed)
    Q_PROPERTY(QVariantList usbChoices READ usbChoices NOTIFY changed)
    Q_PROPERTY(int usbIndex READ usbIndex NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool usbSearching READ usbSearching NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool scanCancelled READ scanCancelled NOTIFY changed)
    Q_PROPERTY(int scanDone READ scanDone NOTIFY changed)
    Q_PROPERTY(int scanTotal READ scanTotal NOTIFY changed)
    Q_PROPERTY(QVariantList discoveredRows READ discoveredRows NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)

public:
    // The printers whose local printer the finds become.
    explicit PrinterSearchViewModel(PrinterSettingsViewModel &printers, QObject *parent = nullptr);

    // The printers of the last Bluetooth search, by name.
    [[nodiscard]] QVariantList bluetoothChoices() const;
    // The current address's row, or -1 when it is not listed.
    [[nodiscard]] int bluetoothIndex() const;
    // The devices of the last USB search: "name · manufacturer" (the name alone without one).
    [[nodiscard]] QVariantList usbChoices() const;
    // The selected device's row, or -1 when it is not listed (it stays selected and is saved).
    [[nodiscard]] int usbIndex() const;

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
    [[nodiscard]] bool testing() const { return m_testing; }

    Q_INVOKABLE void chooseBluetooth(int index);
    // Selects the device, then asks for the permission to use it.
    Q_INVOKABLE void chooseUsb(int index);
    // Takes a printer found by the scan: its host and port go into the fields.
    Q_INVOKABLE void chooseDiscovered(int index);
    Q_INVOKABLE void scanNetwork();
    // The scan stops after the probes under way; what it found is dropped.
    Q_INVOKABLE void cancelScan();
    Q_INVOKABLE void searchUsb();
    Q_INVOKABLE void searchBluetooth();

    Q_INVOKABLE void testPrinter(int index);
    Q_INVOKABLE void testAllPrinters();
    // Sends the test ticket to the local printer as chosen on the page (saved or not).
    Q_INVOKABLE void testLocalPrinter();

    // Texts of the few outcomes the backend table does not hold.
    static constexpr auto kAllPrintersAnswered = "Toutes les imprimantes ont répondu.";
    static constexpr auto kNoUsbPrinter = "Aucune imprimante USB détectée. Branchez l’imprimante ou le PDA.";
    static constexpr auto kAllowUsbPrinter = "Autorisez l’imprimante USB dans la fenêtre Android.";

signals:
    void changed();
    // The scan found printers: the page lists them in a dialog.
    void discoveredPrintersFound();

private:
    QCoro::Task<> _scan();
    QCoro::Task<> _searchUsb();
    QCoro::Task<> _searchBluetooth();
    QCoro::Task<> _askUsbPermission(UsbPrinterDevice device);
    QCoro::Task<> _testOne(QJsonObject printer);
    QCoro::Task<> _testAll();
    // Sends the test ticket; the failure's message, or nothing when the printer took it.
    static QCoro::Task<std::optional<QString>> _test(std::shared_ptr<PrinterTransport> transport,
                                                     std::shared_ptr<const Clock> clock, QJsonObject printer);
    // "Test envoyé à Cuisine."
    [[nodiscard]] QString testSentText(const QJsonObject &printer) const;
    [[nodiscard]] bool allowed();

    PrinterSettingsViewModel &m_printers;
    QList<UsbPrinterDevice> m_usbDevices;
    QList<DiscoveredPrinter> m_bluetoothPrinters;
    QList<DiscoveredPrinter> m_discovered;
    bool m_searching = false;
    bool m_usbSearching = false;
    bool m_scanning = false;
    bool m_scanCancelled = false;
    int m_scanDone = 0;
    int m_scanTotal = 0;
    bool m_testing = false;
};
