/*
 * Backs the printer settings page's searches and test prints, writing what the user picks into the
 * shared PrinterSettingsViewModel. Each action is a guarded public entry that starts a coroutine.
 * The coroutine sets its busy flag, emits changed, awaits the transport or a discovery, and then
 * stops unless the model still exists and the page is open. Otherwise it clears the flag and shows
 * a message. The choice lists come from the last search results, and the selected rows are looked
 * up in the settings model, whose changed signal is relayed here so the indices follow it.
 */
#include "ui/printer_search_view_model.h"

#include "printing/preparation_printer.h"
#include "printing/printer_discovery.h"
#include "printing/printer_transport.h"
#include "ui/printer_settings_view_model.h"
#include "ui/settings_choices.h"

#include <QVariantMap>

using SettingsChoices::choice;
using SettingsChoices::messageOf;
using SettingsChoices::textIn;

PrinterSearchViewModel::PrinterSearchViewModel(PrinterSettingsViewModel &printers, QObject *parent)
    : ScreenViewModel(parent), m_printers(printers)
{
    // Any app state change is announced as changed, so QML re-reads every property, including what
    // depends on the waiter's permissions.
    connect(this, &ScreenViewModel::appStateChanged, this, &PrinterSearchViewModel::changed);
    // The rows chosen follow the local printer.
    connect(&printers, &PrinterSettingsViewModel::changed, this, &PrinterSearchViewModel::changed);
}

// The tests check this on each request, so a profile that lost settings access can no longer start
// one.
bool PrinterSearchViewModel::allowed()
{
    return permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; });
}

QVariantList PrinterSearchViewModel::bluetoothChoices() const
{
    QVariantList rows;
    for (const DiscoveredPrinter &printer : m_bluetoothPrinters)
        rows.append(choice(printer.address.value_or(QString()), printer.name));
    return rows;
}

int PrinterSearchViewModel::bluetoothIndex() const
{
    for (qsizetype i = 0; i < m_bluetoothPrinters.size(); ++i) {
        // An entry with no address never matches, whatever the stored address is. When two entries
        // share an address, the first one wins.
        if (m_bluetoothPrinters.at(i).address == m_printers.bluetoothAddress())
            return int(i);
    }
    return -1;
}

void PrinterSearchViewModel::chooseBluetooth(int index)
{
    // Refuses -1 and any index left from a list that a newer search has replaced.
    if (index < 0 || index >= m_bluetoothPrinters.size())
        return;
    const DiscoveredPrinter &printer = m_bluetoothPrinters.at(index);
    // Address and name are stored together, so the shown name always belongs to the chosen
    // address.
    m_printers.chooseBluetoothPrinter(printer.address.value_or(QString()), printer.name);
}

QVariantList PrinterSearchViewModel::usbChoices() const
{
    QVariantList rows;
    for (const UsbPrinterDevice &device : m_usbDevices) {
        const QString manufacturer = device.manufacturer.trimmed();
        // The manufacturer is trimmed only to decide whether to show it. Name "P1" with
        // manufacturer "Maker" gives "P1 · Maker", while a blank manufacturer gives just "P1".
        const QString text =
            manufacturer.isEmpty() ? device.name : device.name + QStringLiteral(" · ") + device.manufacturer;
        rows.append(choice(device.deviceId, text));
    }
    return rows;
}

int PrinterSearchViewModel::usbIndex() const
{
    const std::optional<UsbPrinterDevice> &selected = m_printers.usbDevice();
    if (!selected)
        return -1;
    for (qsizetype i = 0; i < m_usbDevices.size(); ++i) {
        // Without a match in the current listing the row is -1, although the device stays selected
        // in the settings.
        if (m_usbDevices.at(i).sameDevice(*selected))
            return int(i);
    }
    return -1;
}

void PrinterSearchViewModel::chooseUsb(int index)
{
    if (index < 0 || index >= m_usbDevices.size())
        return;
    // A copy, handed to the permission coroutine, which keeps it in its frame after this call
    // returns.
    const UsbPrinterDevice device = m_usbDevices.at(index);
    m_printers.setUsbDevice(device);
    // Not awaited: the choice is stored at once and the permission answer arrives later.
    _askUsbPermission(device);
}

QCoro::Task<> PrinterSearchViewModel::_askUsbPermission(UsbPrinterDevice device)
{
    // The QPointer lets the code after each co_await tell whether this model was destroyed
    // meanwhile; isClosed covers a page that closed.
    const QPointer<PrinterSearchViewModel> self(this);
    const std::shared_ptr<PrinterTransport> transport = services()->printers().transport();
    bool granted = false;
    try {
        granted = co_await transport->requestUsbPermission(device);
    } catch (const std::exception &) {
        granted = false; // a failed request grants nothing
    }
    if (!self || self->isClosed())
        co_return;
    // Only a refusal or a failed request shows a message; a grant is silent.
    if (!granted)
        showMessage(QString::fromUtf8(kAllowUsbPrinter));
}

QVariantList PrinterSearchViewModel::discoveredRows() const
{
    QVariantList rows;
    // The value is the host, empty when there is none. A printer "Bar" with no port reads "Bar :"
    // followed by kDefaultPort.
    for (const DiscoveredPrinter &printer : m_discovered)
        rows.append(choice(printer.host.value_or(QString()),
                           printer.name + QStringLiteral(" :")
                               + QString::number(printer.port.value_or(PrinterSettingsViewModel::kDefaultPort))));
    return rows;
}

void PrinterSearchViewModel::chooseDiscovered(int index)
{
    if (index < 0 || index >= m_discovered.size())
        return;
    const DiscoveredPrinter &printer = m_discovered.at(index);
    if (!printer.host)
        return; // a Bluetooth printer has no address for the network fields
    m_printers.takeNetworkAddress(*printer.host, printer.port.value_or(PrinterSettingsViewModel::kDefaultPort));
}

QCoro::Task<std::optional<QString>> PrinterSearchViewModel::_test(std::shared_ptr<PrinterTransport> transport,
                                                                  std::shared_ptr<const Clock> clock,
                                                                  QJsonObject printer)
{
    // The tester holds references into transport and clock, which the by-value shared_ptr
    // parameters keep alive across the await.
    PreparationPrinter tester(*transport, *clock);
    std::optional<QString> failure;
    try {
        co_await tester.testOn(printer);
    } catch (const PreparationPrinterException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        // An entry of the wrong shape (a width that is not a number) reports what is wrong.
        failure = messageOf(error);
    }
    // No value means the printer took the ticket.
    co_return failure;
}

QString PrinterSearchViewModel::testSentText(const QJsonObject &printer) const
{
    const QString name = textIn(printer, "name").trimmed();
    // A blank name falls back to the generic word. Name "Cuisine" gives the testSentTo text, a
    // space, "Cuisine" and a period.
    return strings().testSentTo() + QLatin1Char(' ') + (name.isEmpty() ? QStringLiteral("l’imprimante") : name)
        + QLatin1Char('.');
}

void PrinterSearchViewModel::testPrinter(int index)
{
    // One test at a time; the index must fall within the imported printers, the page must be open,
    // and settings access is required.
    if (m_testing || index < 0 || index >= m_printers.serverPrinters().size() || isClosed() || !allowed())
        return;
    _testOne(m_printers.serverPrinters().at(index));
}

void PrinterSearchViewModel::testLocalPrinter()
{
    // The local entry is built from the page's fields, so the settings must be loaded first.
    if (m_testing || !m_printers.isLoaded() || isClosed() || !allowed())
        return;
    _testOne(m_printers.localPrinterEntry());
}

QCoro::Task<> PrinterSearchViewModel::_testOne(QJsonObject printer)
{
    const QPointer<PrinterSearchViewModel> self(this);
    // Set before the await, so any further test request is refused while this one runs.
    m_testing = true;
    emit changed();
    const std::optional<QString> failure =
        co_await _test(services()->printers().transport(), services()->printers().clock, printer);
    // A closed page gets neither the flag reset nor a message.
    if (!self || self->isClosed())
        co_return;
    m_testing = false;
    emit changed();
    showMessage(failure.value_or(testSentText(printer)));
}

void PrinterSearchViewModel::testAllPrinters()
{
    if (m_testing || isClosed() || !allowed())
        return;
    // With nothing imported, a message replaces a run that would test nothing.
    if (m_printers.serverPrinters().isEmpty()) {
        showMessage(strings().noImportedPrinter());
        return;
    }
    _testAll();
}

QCoro::Task<> PrinterSearchViewModel::_testAll()
{
    const QPointer<PrinterSearchViewModel> self(this);
    m_testing = true;
    emit changed();
    // Copied up front, so an import during the run changes neither the printers tested nor the
    // total.
    const QList<QJsonObject> printers = m_printers.serverPrinters();
    const PrintQueuePrinters reach = services()->printers();
    int answered = 0;
    for (const QJsonObject &printer : printers) {
        // The printers are tested one after another, each awaited, and a failure does not stop the
        // loop.
        const std::optional<QString> failure = co_await _test(reach.transport(), reach.clock, printer);
        if (!self || self->isClosed())
            co_return;
        if (!failure)
            ++answered;
    }
    m_testing = false;
    emit changed();
    // Three printers with two answering give "2/3 imprimantes testées."
    if (answered == printers.size())
        showMessage(QString::fromUtf8(kAllPrintersAnswered));
    else
        showMessage(QStringLiteral("%1/%2 imprimantes testées.").arg(answered).arg(printers.size()));
}

void PrinterSearchViewModel::scanNetwork()
{
    // m_searching is shared with the Bluetooth search, so the two cannot run at once.
    if (m_searching || isClosed())
        return;
    _scan();
}

void PrinterSearchViewModel::cancelScan()
{
    // Only sets the flag; the discovery sees it through control.cancelled and stops.
    if (!m_scanning || m_scanCancelled)
        return;
    m_scanCancelled = true;
    emit changed();
}

QCoro::Task<> PrinterSearchViewModel::_scan()
{
    const QPointer<PrinterSearchViewModel> self(this);
    m_searching = true;
    m_scanning = true;
    m_scanCancelled = false;
    // The progress reads 0 of 0 until the discovery's first report.
    m_scanDone = 0;
    m_scanTotal = 0;
    emit changed();
    // The discovery lives in this frame: it must outlive the scan even when the page goes.
    const std::unique_ptr<PrinterDiscovery> discovery = services()->createDiscovery();
    PrinterDiscovery::ScanControl control;
    // Captures the QPointer rather than this, so a report after the model is gone or the page
    // closed changes nothing.
    control.progress = [self](int done, int total) {
        if (!self || self->isClosed())
            return;
        self->m_scanDone = done;
        self->m_scanTotal = total;
        emit self->changed();
    };
    control.cancelled = [self] { return !self || self->isClosed() || self->m_scanCancelled; };
    const QList<DiscoveredPrinter> found = co_await discovery->discover(control);
    if (!self || self->isClosed())
        co_return;
    // Read before the flags are reset below.
    const bool cancelled = m_scanCancelled;
    m_searching = false;
    m_scanning = false;
    m_scanCancelled = false;
    emit changed();
    // A cancelled scan shows no message and keeps the previous m_discovered.
    if (cancelled)
        co_return;
    // An empty result also leaves the previous list in place.
    if (found.isEmpty()) {
        showMessage(strings().noPrinterDetected());
        co_return;
    }
    m_discovered = found;
    emit changed();
    // Emitted after changed, so the dialog it opens already reads the new rows.
    emit discoveredPrintersFound();
}

void PrinterSearchViewModel::searchUsb()
{
    // Its own flag, so a USB search may run alongside a scan or a Bluetooth search.
    if (m_usbSearching || isClosed())
        return;
    _searchUsb();
}

QCoro::Task<> PrinterSearchViewModel::_searchUsb()
{
    const QPointer<PrinterSearchViewModel> self(this);
    m_usbSearching = true;
    emit changed();
    const std::shared_ptr<PrinterTransport> transport = services()->printers().transport();
    QList<UsbPrinterDevice> devices;
    bool failed = false;
    try {
        // Any exception from the listing counts as a failed search.
        devices = co_await transport->listUsbPrinters();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || self->isClosed())
        co_return;
    m_usbSearching = false;
    if (failed) {
        // On failure the previous listing and selection stay.
        emit changed();
        showMessage(strings().usbSearchFailed());
        co_return;
    }
    m_usbDevices = devices;
    // Nothing is set when no device was selected. When the selected device is missing from the new
    // listing, the selection becomes none; when several entries match, the last one is kept.
    if (const std::optional<UsbPrinterDevice> selected = m_printers.usbDevice()) {
        // The selection follows the listing: the listed device, or none when it is gone.
        std::optional<UsbPrinterDevice> listed;
        for (const UsbPrinterDevice &device : devices) {
            if (device.sameDevice(*selected))
                listed = device;
        }
        m_printers.setUsbDevice(listed);
    }
    emit changed();
    if (devices.isEmpty())
        showMessage(QString::fromUtf8(kNoUsbPrinter));
}

void PrinterSearchViewModel::searchBluetooth()
{
    // Refused while a network scan runs, since the two share m_searching.
    if (m_searching || isClosed())
        return;
    _searchBluetooth();
}

QCoro::Task<> PrinterSearchViewModel::_searchBluetooth()
{
    const QPointer<PrinterSearchViewModel> self(this);
    m_searching = true;
    emit changed();
    const std::unique_ptr<PrinterDiscovery> discovery = services()->createDiscovery();
    const QList<DiscoveredPrinter> found = co_await discovery->bluetoothPrinters();
    if (!self || self->isClosed())
        co_return;
    m_searching = false;
    // Replaced even when empty, so old rows disappear and bluetoothIndex falls to -1.
    m_bluetoothPrinters = found;
    emit changed();
    if (found.isEmpty())
        showMessage(strings().noBluetoothPrinter());
}
