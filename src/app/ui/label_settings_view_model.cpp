#include "ui/label_settings_view_model.h"

#include "core/api_exception.h"

#include "core/session_store.h"
#include "printing/preparation_printer.h"
#include "printing/print_queue_routing.h"
#include "printing/printer_discovery.h"
#include "printing/printer_transport.h"
#include "state/app_controller.h"

#include <QJsonValue>
#include <QVariantMap>

#include <cmath>
#include <exception>

namespace {

const QString kDefaultPrinterName = QStringLiteral("Imprimante");
constexpr int kDefaultPort = 9100;
constexpr int kDefaultWidth = 384;

QVariantMap choice(const QVariant &value, const QString &text)
{
    return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// Printer entries come from the backend: a key of the wrong type counts as missing.
QString textIn(const QJsonObject &entry, const char *key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

std::optional<int> wholeNumberIn(const QJsonObject &entry, const char *key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || std::abs(number) > 1e9)
        return std::nullopt;
    return int(number);
}

// "10.0.0.5:9100 · 384 dots"
QString addressLine(const QString &host, std::optional<int> port, std::optional<int> width)
{
    return host + QLatin1Char(':') + QString::number(port.value_or(kDefaultPort)) + QStringLiteral(" · ")
        + QString::number(width.value_or(kDefaultWidth)) + QStringLiteral(" dots");
}

// The field's digits, at most `limit` of them.
QString digitsOf(const QString &text, int limit)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < limit)
            digits.append(c);
    }
    return digits;
}

std::optional<int> numberOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

LabelSettingsViewModel::LabelSettingsViewModel(QObject *parent) : PageViewModel(parent)
{
    connect(this, &PageViewModel::appStateChanged, this, &LabelSettingsViewModel::changed);
}

void LabelSettingsViewModel::opened()
{
    _load();
}

QCoro::Task<> LabelSettingsViewModel::_load()
{
    const QPointer<LabelSettingsViewModel> self(this);
    SessionStore &session = services()->session();
    LabelPrinterSettings settings;
    QString preparationMode;
    QString receiptMode;
    std::optional<QString> host;
    std::optional<int> port;
    std::optional<int> width;
    QList<QJsonObject> printers;
    std::optional<QString> failure;
    try {
        settings = co_await session.labelPrinterSettings();
        preparationMode = co_await session.preparationPrintMode();
        receiptMode = co_await session.receiptPrintMode();
        host = co_await session.serverPrinterHost();
        port = co_await session.serverPrinterPort();
        width = co_await session.serverPrinterWidth();
        printers = co_await session.serverPrinters();
    } catch (const std::exception &error) {
        failure = messageOf(error);
    }
    if (!self || self->isClosed())
        co_return;
    if (failure) {
        // Without the stored values there is nothing to edit: saving would overwrite them.
        m_loadError = *failure;
        emit changed();
        co_return;
    }
    m_settings = settings;
    m_preparationMode = preparationMode;
    m_receiptMode = receiptMode;
    m_serverPrinters = printers;
    m_serverHost = host;
    m_serverPort = port;
    m_serverWidth = width;
    m_windowsPrinters = services()->installedPrinters();
    m_hostText = settings.host;
    m_portText = QString::number(settings.port);
    m_widthText = QString::number(settings.width);
    m_loaded = true;
    emit changed();
}

void LabelSettingsViewModel::setLabelMode(const QString &mode)
{
    if ((mode != QLatin1String("local") && mode != QLatin1String("agent")) || mode == m_settings.mode)
        return;
    m_settings.mode = mode;
    emit changed();
}

QString LabelSettingsViewModel::modeHint() const
{
    return localMode() ? strings().labelLocalHint() : strings().labelAgentHint();
}

void LabelSettingsViewModel::setConnection(const QString &connection)
{
    if (!offeredConnections().contains(connection) || connection == m_settings.connection)
        return;
    m_settings.connection = connection;
    emit changed();
}

QStringList LabelSettingsViewModel::offeredConnections() const
{
    QStringList offered = services() ? services()->printers().transport()->connections()
                                     : QStringList{QStringLiteral("network")};
    if (!offered.contains(m_settings.connection))
        offered.append(m_settings.connection);
    return offered;
}

QVariantList LabelSettingsViewModel::connectionChoices() const
{
    QVariantList rows;
    for (const QString &value : offeredConnections()) {
        QString text = value == QLatin1String("usb") ? QStringLiteral("USB") : value;
        QString icon = value;
        if (value == QLatin1String("network")) {
            text = strings().network();
        } else if (value == QLatin1String("bluetooth")) {
            text = QStringLiteral("Bluetooth");
        } else if (value == QLatin1String("windows")) {
            text = QStringLiteral("Windows");
            icon = QStringLiteral("computer");
        }
        rows.append(QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("text"), text},
                                {QStringLiteral("icon"), icon}});
    }
    return rows;
}

QVariantList LabelSettingsViewModel::languageChoices() const
{
    return {choice(QStringLiteral("fr"), QStringLiteral("Français")),
            choice(QStringLiteral("ar"), QStringLiteral("العربية")),
            choice(QStringLiteral("en"), QStringLiteral("English"))};
}

int LabelSettingsViewModel::languageIndex() const
{
    static const QStringList codes{QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")};
    return int(codes.indexOf(m_settings.language));
}

QVariantList LabelSettingsViewModel::receiptModeChoices() const
{
    const AppStrings texts = strings();
    return {choice(QStringLiteral("local"), texts.labelLocalMode()),
            choice(QStringLiteral("direct"), texts.directServer()),
            choice(QStringLiteral("agent"), texts.viaAgent())};
}

int LabelSettingsViewModel::receiptModeIndex() const
{
    static const QStringList modes{QStringLiteral("local"), QStringLiteral("direct"), QStringLiteral("agent")};
    return int(modes.indexOf(m_receiptMode));
}

QVariantList LabelSettingsViewModel::preparationModeChoices() const
{
    const AppStrings texts = strings();
    return {choice(QStringLiteral("auto"), texts.automaticServer()),
            choice(QStringLiteral("local"), texts.labelLocalMode()),
            choice(QStringLiteral("direct"), texts.directServer()),
            choice(QStringLiteral("agent"), texts.viaAgent())};
}

int LabelSettingsViewModel::preparationModeIndex() const
{
    static const QStringList modes{QStringLiteral("auto"), QStringLiteral("local"), QStringLiteral("direct"),
                                   QStringLiteral("agent")};
    return int(modes.indexOf(m_preparationMode));
}

void LabelSettingsViewModel::chooseLanguage(int index)
{
    const QVariantList choices = languageChoices();
    if (index < 0 || index >= choices.size())
        return;
    m_settings.language = choices.at(index).toMap().value(QStringLiteral("value")).toString();
    emit changed();
}

void LabelSettingsViewModel::chooseReceiptMode(int index)
{
    const QVariantList choices = receiptModeChoices();
    if (index < 0 || index >= choices.size())
        return;
    m_receiptMode = choices.at(index).toMap().value(QStringLiteral("value")).toString();
    emit changed();
}

void LabelSettingsViewModel::choosePreparationMode(int index)
{
    const QVariantList choices = preparationModeChoices();
    if (index < 0 || index >= choices.size())
        return;
    m_preparationMode = choices.at(index).toMap().value(QStringLiteral("value")).toString();
    emit changed();
}

QVariantList LabelSettingsViewModel::bluetoothChoices() const
{
    QVariantList rows;
    for (const DiscoveredPrinter &printer : m_bluetoothPrinters)
        rows.append(choice(printer.address.value_or(QString()), printer.name));
    return rows;
}

int LabelSettingsViewModel::bluetoothIndex() const
{
    for (qsizetype i = 0; i < m_bluetoothPrinters.size(); ++i) {
        if (m_bluetoothPrinters.at(i).address == m_settings.bluetoothAddress)
            return int(i);
    }
    return -1;
}

void LabelSettingsViewModel::setBluetoothAddress(const QString &address)
{
    if (address == m_settings.bluetoothAddress)
        return;
    m_settings.bluetoothAddress = address;
    emit changed();
}

void LabelSettingsViewModel::chooseBluetooth(int index)
{
    if (index < 0 || index >= m_bluetoothPrinters.size())
        return;
    const DiscoveredPrinter &printer = m_bluetoothPrinters.at(index);
    m_settings.bluetoothAddress = printer.address.value_or(QString());
    m_settings.bluetoothName = printer.name;
    emit changed();
}

QVariantList LabelSettingsViewModel::usbChoices() const
{
    QVariantList rows;
    for (const UsbPrinterDevice &device : m_usbDevices) {
        const QString manufacturer = device.manufacturer.trimmed();
        const QString text = manufacturer.isEmpty() ? device.name : device.name + QStringLiteral(" · ") + device.manufacturer;
        rows.append(choice(device.deviceId, text));
    }
    return rows;
}

int LabelSettingsViewModel::usbIndex() const
{
    if (!m_settings.usbDevice)
        return -1;
    for (qsizetype i = 0; i < m_usbDevices.size(); ++i) {
        if (m_usbDevices.at(i).sameDevice(*m_settings.usbDevice))
            return int(i);
    }
    return -1;
}

void LabelSettingsViewModel::chooseUsb(int index)
{
    if (index < 0 || index >= m_usbDevices.size())
        return;
    m_settings.usbDevice = m_usbDevices.at(index);
    emit changed();
    _askUsbPermission(m_usbDevices.at(index));
}

QCoro::Task<> LabelSettingsViewModel::_askUsbPermission(UsbPrinterDevice device)
{
    const QPointer<LabelSettingsViewModel> self(this);
    const std::shared_ptr<PrinterTransport> transport = services()->printers().transport();
    bool granted = false;
    try {
        granted = co_await transport->requestUsbPermission(device);
    } catch (const std::exception &) {
        granted = false; // a failed request grants nothing
    }
    if (!self || self->isClosed())
        co_return;
    if (!granted)
        showMessage(QString::fromUtf8(kAllowUsbPrinter));
}

void LabelSettingsViewModel::chooseWindowsPrinter(int index)
{
    if (index < 0 || index >= m_windowsPrinters.size())
        return;
    m_settings.windowsPrinter = m_windowsPrinters.at(index);
    emit changed();
}

void LabelSettingsViewModel::setHostText(const QString &text)
{
    if (text == m_hostText)
        return;
    m_hostText = text;
    emit changed();
}

void LabelSettingsViewModel::setPortText(const QString &text)
{
    setDigits(m_portText, text);
}

void LabelSettingsViewModel::setWidthText(const QString &text)
{
    setDigits(m_widthText, text);
}

void LabelSettingsViewModel::setDigits(QString &field, const QString &text)
{
    // Also announced when only refused characters went away, so the field shows the kept text.
    const QString digits = digitsOf(text, kNumberMaxLength);
    if (digits == field && digits == text)
        return;
    field = digits;
    emit changed();
}

QVariantList LabelSettingsViewModel::discoveredRows() const
{
    QVariantList rows;
    for (const DiscoveredPrinter &printer : m_discovered)
        rows.append(choice(printer.host.value_or(QString()),
                           printer.name + QStringLiteral(" :") + QString::number(printer.port.value_or(kDefaultPort))));
    return rows;
}

void LabelSettingsViewModel::chooseDiscovered(int index)
{
    if (index < 0 || index >= m_discovered.size())
        return;
    const DiscoveredPrinter &printer = m_discovered.at(index);
    if (!printer.host)
        return; // a Bluetooth printer has no address for the network fields
    m_hostText = *printer.host;
    m_portText = QString::number(printer.port.value_or(kDefaultPort));
    emit changed();
}

QVariantList LabelSettingsViewModel::serverPrinterRows() const
{
    QVariantList rows;
    for (const QJsonObject &entry : m_serverPrinters) {
        const QString name = textIn(entry, "name").trimmed();
        const QString usage = textIn(entry, "usage_label").trimmed();
        QString title = name.isEmpty() ? kDefaultPrinterName : name;
        if (!usage.isEmpty())
            title += QStringLiteral(" · ") + usage;
        const QString host = textIn(entry, "host").trimmed();
        QString subtitle = addressLine(host.isEmpty() ? QStringLiteral("sans host") : host, wholeNumberIn(entry, "port"),
                                       wholeNumberIn(entry, "width"));
        const QString mode = textIn(entry, "mode").trimmed();
        if (!mode.isEmpty())
            subtitle += QStringLiteral(" · ") + mode;
        rows.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}});
    }
    return rows;
}

bool LabelSettingsViewModel::defaultPrinterVisible() const
{
    return m_serverHost && !m_serverHost->trimmed().isEmpty();
}

QString LabelSettingsViewModel::defaultPrinterSubtitle() const
{
    return defaultPrinterVisible() ? addressLine(m_serverHost->trimmed(), m_serverPort, m_serverWidth) : QString();
}

bool LabelSettingsViewModel::noImportedPrinter() const
{
    return m_serverPrinters.isEmpty() && !defaultPrinterVisible();
}

LabelPrinterSettings LabelSettingsViewModel::settingsToSave() const
{
    LabelPrinterSettings settings = m_settings;
    settings.host = m_hostText.trimmed();
    // A port outside 1..65535 is no port: the usual one is stored, as for a field left empty.
    const std::optional<int> port = numberOf(m_portText);
    settings.port = port && *port >= 1 && *port <= 65535 ? *port : kDefaultPort;
    settings.width = numberOf(m_widthText).value_or(kDefaultWidth);
    return settings;
}

void LabelSettingsViewModel::save()
{
    if (!m_loaded || m_saving || isClosed() || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    _save();
}

QCoro::Task<> LabelSettingsViewModel::_save()
{
    const QPointer<LabelSettingsViewModel> self(this);
    m_saving = true;
    emit changed();
    SessionStore &session = services()->session();
    const LabelPrinterSettings settings = settingsToSave();
    const QString preparationMode = m_preparationMode;
    const QString receiptMode = m_receiptMode;
    std::optional<QString> failure;
    try {
        co_await session.setLabelPrinterSettings(settings);
        co_await session.setPreparationPrintMode(preparationMode);
        co_await session.setReceiptPrintMode(receiptMode);
    } catch (const std::exception &error) {
        failure = messageOf(error);
    }
    if (!self || self->isClosed())
        co_return;
    m_saving = false;
    emit changed();
    if (failure) {
        showMessage(*failure);
        co_return;
    }
    showMessage(strings().save());
    emit closeRequested();
}

void LabelSettingsViewModel::importFromServer()
{
    if (!m_loaded || m_importing || isClosed() || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    _import();
}

QCoro::Task<> LabelSettingsViewModel::_import()
{
    const QPointer<LabelSettingsViewModel> self(this);
    const QPointer<ScreenServices> reach = services();
    m_importing = true;
    emit changed();
    if (AppController *core = controller())
        co_await core->refresh();
    if (!self || !reach)
        co_return;
    // The refresh reports its failure in the state: what is read below is then the old list.
    std::optional<QString> failure;
    if (state().error)
        failure = *state().error;
    else if (!state().online)
        failure = QString::fromUtf8(ApiException::kUnreachableMessage);
    SessionStore &session = reach->session();
    std::optional<QString> host;
    std::optional<int> port;
    std::optional<int> width;
    QList<QJsonObject> printers;
    bool read = false;
    try {
        host = co_await session.serverPrinterHost();
        port = co_await session.serverPrinterPort();
        width = co_await session.serverPrinterWidth();
        printers = co_await session.serverPrinters();
        read = true;
    } catch (const std::exception &error) {
        // What could not be read stays as shown.
        if (!failure && controller())
            failure = controller()->failureMessage(error);
    }
    if (!self || self->isClosed())
        co_return;
    m_importing = false;
    if (read) {
        m_serverPrinters = printers;
        m_serverHost = host;
        m_serverPort = port;
        m_serverWidth = width;
        m_settings.mode = QStringLiteral("local");
        if (host && !host->trimmed().isEmpty())
            m_hostText = *host;
        if (port && *port > 0)
            m_portText = QString::number(*port);
        if (width && *width > 95)
            m_widthText = QString::number(*width);
    }
    emit changed();
    showMessage(failure ? *failure : strings().serverPrintersImported());
}

QCoro::Task<std::optional<QString>> LabelSettingsViewModel::_test(std::shared_ptr<PrinterTransport> transport,
                                                                 std::shared_ptr<const Clock> clock,
                                                                 QJsonObject printer)
{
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
    co_return failure;
}

QString LabelSettingsViewModel::testSentText(const QJsonObject &printer) const
{
    const QString name = textIn(printer, "name").trimmed();
    return strings().testSentTo() + QLatin1Char(' ') + (name.isEmpty() ? QStringLiteral("l’imprimante") : name)
        + QLatin1Char('.');
}

void LabelSettingsViewModel::testPrinter(int index)
{
    if (m_testing || index < 0 || index >= m_serverPrinters.size() || isClosed() || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    _testOne(m_serverPrinters.at(index));
}

void LabelSettingsViewModel::testLocalPrinter()
{
    if (m_testing || !m_loaded || isClosed()
        || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    const LabelPrinterSettings settings = settingsToSave();
    QJsonObject printer;
    if (settings.connection == QLatin1String("network")) {
        printer = QJsonObject{{QStringLiteral("name"), QString()},
                              {QStringLiteral("connection"), settings.connection},
                              {QStringLiteral("host"), settings.host},
                              {QStringLiteral("port"), settings.port},
                              {QStringLiteral("width"), settings.width},
                              {QStringLiteral("windows_printer"), settings.windowsPrinter}};
    } else {
        const QString name = settings.connection == QLatin1String("bluetooth") ? settings.bluetoothName
                             : settings.connection == QLatin1String("usb") && settings.usbDevice
                                 ? settings.usbDevice->name
                                 : settings.windowsPrinter;
        printer = PrintQueueRouting::localPrinterEntry(settings, name).value_or(QJsonObject());
    }
    _testOne(printer);
}

QCoro::Task<> LabelSettingsViewModel::_testOne(QJsonObject printer)
{
    const QPointer<LabelSettingsViewModel> self(this);
    m_testing = true;
    emit changed();
    const std::optional<QString> failure = co_await _test(services()->printers().transport(),
                                                          services()->printers().clock, printer);
    if (!self || self->isClosed())
        co_return;
    m_testing = false;
    emit changed();
    showMessage(failure.value_or(testSentText(printer)));
}

void LabelSettingsViewModel::testAllPrinters()
{
    if (m_testing || isClosed() || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    if (m_serverPrinters.isEmpty()) {
        showMessage(strings().noImportedPrinter());
        return;
    }
    _testAll();
}

QCoro::Task<> LabelSettingsViewModel::_testAll()
{
    const QPointer<LabelSettingsViewModel> self(this);
    m_testing = true;
    emit changed();
    const QList<QJsonObject> printers = m_serverPrinters;
    const PrintQueuePrinters reach = services()->printers();
    int answered = 0;
    for (const QJsonObject &printer : printers) {
        const std::optional<QString> failure = co_await _test(reach.transport(), reach.clock, printer);
        if (!self || self->isClosed())
            co_return;
        if (!failure)
            ++answered;
    }
    m_testing = false;
    emit changed();
    if (answered == printers.size())
        showMessage(QString::fromUtf8(kAllPrintersAnswered));
    else
        showMessage(QStringLiteral("%1/%2 imprimantes testées.").arg(answered).arg(printers.size()));
}

void LabelSettingsViewModel::scanNetwork()
{
    if (m_searching || isClosed())
        return;
    _scan();
}

void LabelSettingsViewModel::cancelScan()
{
    if (!m_scanning || m_scanCancelled)
        return;
    m_scanCancelled = true;
    emit changed();
}

QCoro::Task<> LabelSettingsViewModel::_scan()
{
    const QPointer<LabelSettingsViewModel> self(this);
    m_searching = true;
    m_scanning = true;
    m_scanCancelled = false;
    m_scanDone = 0;
    m_scanTotal = 0;
    emit changed();
    // The discovery lives in this frame: it must outlive the scan even when the page goes.
    const std::unique_ptr<PrinterDiscovery> discovery = services()->createDiscovery();
    PrinterDiscovery::ScanControl control;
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
    const bool cancelled = m_scanCancelled;
    m_searching = false;
    m_scanning = false;
    m_scanCancelled = false;
    emit changed();
    if (cancelled)
        co_return;
    if (found.isEmpty()) {
        showMessage(strings().noPrinterDetected());
        co_return;
    }
    m_discovered = found;
    emit changed();
    emit discoveredPrintersFound();
}

void LabelSettingsViewModel::searchUsb()
{
    if (m_usbSearching || isClosed())
        return;
    _searchUsb();
}

QCoro::Task<> LabelSettingsViewModel::_searchUsb()
{
    const QPointer<LabelSettingsViewModel> self(this);
    m_usbSearching = true;
    emit changed();
    const std::shared_ptr<PrinterTransport> transport = services()->printers().transport();
    QList<UsbPrinterDevice> devices;
    bool failed = false;
    try {
        devices = co_await transport->listUsbPrinters();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || self->isClosed())
        co_return;
    m_usbSearching = false;
    if (failed) {
        emit changed();
        showMessage(strings().usbSearchFailed());
        co_return;
    }
    m_usbDevices = devices;
    if (m_settings.usbDevice) {
        std::optional<UsbPrinterDevice> listed;
        for (const UsbPrinterDevice &device : devices) {
            if (device.sameDevice(*m_settings.usbDevice))
                listed = device;
        }
        m_settings.usbDevice = listed;
    }
    emit changed();
    if (devices.isEmpty())
        showMessage(QString::fromUtf8(kNoUsbPrinter));
}

void LabelSettingsViewModel::searchBluetooth()
{
    if (m_searching || isClosed())
        return;
    _searchBluetooth();
}

QCoro::Task<> LabelSettingsViewModel::_searchBluetooth()
{
    const QPointer<LabelSettingsViewModel> self(this);
    m_searching = true;
    emit changed();
    const std::unique_ptr<PrinterDiscovery> discovery = services()->createDiscovery();
    const QList<DiscoveredPrinter> found = co_await discovery->bluetoothPrinters();
    if (!self || self->isClosed())
        co_return;
    m_searching = false;
    m_bluetoothPrinters = found;
    emit changed();
    if (found.isEmpty())
        showMessage(strings().noBluetoothPrinter());
}
