/*
 * Holds the printer settings page's editable state: the local printer's settings, the receipt and
 * preparation modes, the host, port and width text fields, and the printers read from the server.
 * load fills everything from a Loaded snapshot and marks the model loaded, which the import and
 * the local test require. The setters change one field and emit changed. localPrinter and
 * localPrinterEntry then turn the typed text into settings, putting defaults in place of unusable
 * numbers. importFromServer refreshes through the controller and rereads the server's printers
 * from the session store, copying only usable values into the fields.
 */
#include "ui/printer_settings_view_model.h"

#include "core/api_exception.h"
#include "core/session_store.h"
#include "printing/print_queue_routing.h"
#include "printing/printer_transport.h"
#include "state/app_controller.h"
#include "ui/settings_choices.h"

#include <QJsonValue>
#include <QVariantMap>

#include <cmath>

using SettingsChoices::choice;
using SettingsChoices::textIn;

namespace {

// The title of a server entry whose name is blank.
const QString kDefaultServerPrinterName = QStringLiteral("Imprimante");

// Only a JSON number that is whole and within ±1e9 gives an int, which keeps the cast in range.
// The string "9100", the number 9100.5 or a missing key give nothing.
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
    // A missing port or width shows the default, so the line never lacks a number.
    return host + QLatin1Char(':') + QString::number(port.value_or(PrinterSettingsViewModel::kDefaultPort))
        + QStringLiteral(" · ") + QString::number(width.value_or(PrinterSettingsViewModel::kDefaultWidth))
        + QStringLiteral(" dots");
}

// The field's digits, at most `limit` of them.
QString digitsOf(const QString &text, int limit)
{
    QString digits;
    for (const QChar c : text) {
        // Non-digits are skipped rather than ending the scan. With limit 4, "91a00" gives "9100"
        // and "123456" gives "1234".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < limit)
            digits.append(c);
    }
    return digits;
}

std::optional<int> numberOf(const QString &text)
{
    bool ok = false;
    // An empty or blank field is not ok and gives nothing.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

PrinterSettingsViewModel::PrinterSettingsViewModel(QObject *parent) : ScreenViewModel(parent)
{
    connect(this, &ScreenViewModel::appStateChanged, this, &PrinterSettingsViewModel::changed);
    // The ways this terminal reaches printers do not change while the page is open: read once,
    // as soon as the services are known, so that the page's first layout already offers them
    // (a row of buttons that grows from one to four once loaded was left laid out as one).
    connect(this, &ScreenViewModel::servicesChanged, this, [this] {
        // Without services the list is empty, and offeredConnections then falls back to network
        // alone.
        m_reached = services() ? services()->printers().transport()->connections() : QStringList();
        emit changed();
    });
}

// The text fields start from the saved settings, so edits begin from the stored values.
void PrinterSettingsViewModel::load(const Loaded &loaded)
{
    m_settings = loaded.settings;
    m_receiptMode = loaded.receiptMode;
    m_preparationMode = loaded.preparationMode;
    m_windowsPrinters = loaded.windowsPrinters;
    m_serverPrinters = loaded.serverPrinters;
    m_serverHost = loaded.serverHost;
    m_serverPort = loaded.serverPort;
    m_serverWidth = loaded.serverWidth;
    m_hostText = loaded.settings.host;
    m_portText = QString::number(loaded.settings.port);
    m_widthText = QString::number(loaded.settings.width);
    m_loaded = true;
    emit changed();
}

void PrinterSettingsViewModel::setConnection(const QString &connection)
{
    // Only an offered connection is taken, and an unchanged one emits nothing.
    if (!offeredConnections().contains(connection) || connection == m_settings.connection)
        return;
    m_settings.connection = connection;
    emit changed();
}

QStringList PrinterSettingsViewModel::offeredConnections() const
{
    // The stored connection is appended even when this terminal cannot reach it, so the saved
    // choice stays shown. Reached {usb, bluetooth} with stored "network" gives {usb, bluetooth,
    // network}.
    QStringList offered = m_reached.isEmpty() ? QStringList{QStringLiteral("network")} : m_reached;
    if (!offered.contains(m_settings.connection))
        offered.append(m_settings.connection);
    return offered;
}

QVariantList PrinterSettingsViewModel::connectionChoices() const
{
    QVariantList rows;
    for (const QString &value : offeredConnections()) {
        // An unknown value is shown as it is; the icon is named after the value, except "computer"
        // for windows.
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
        rows.append(QVariantMap{
            {QStringLiteral("value"), value}, {QStringLiteral("text"), text}, {QStringLiteral("icon"), icon}});
    }
    return rows;
}

QVariantList PrinterSettingsViewModel::receiptModeChoices() const
{
    const AppStrings texts = strings();
    // The order here must match the modes list in receiptModeIndex, since the index is shared by
    // both.
    return {choice(QStringLiteral("local"), texts.labelLocalMode()),
            choice(QStringLiteral("direct"), texts.directServer()), choice(QStringLiteral("agent"), texts.viaAgent())};
}

int PrinterSettingsViewModel::receiptModeIndex() const
{
    static const QStringList modes{QStringLiteral("local"), QStringLiteral("direct"), QStringLiteral("agent")};
    // -1 when the loaded mode is none of the three.
    return int(modes.indexOf(m_receiptMode));
}

QVariantList PrinterSettingsViewModel::preparationModeChoices() const
{
    const AppStrings texts = strings();
    return {choice(QStringLiteral("auto"), texts.automaticServer()),
            choice(QStringLiteral("local"), texts.labelLocalMode()),
            choice(QStringLiteral("direct"), texts.directServer()), choice(QStringLiteral("agent"), texts.viaAgent())};
}

int PrinterSettingsViewModel::preparationModeIndex() const
{
    static const QStringList modes{QStringLiteral("auto"), QStringLiteral("local"), QStringLiteral("direct"),
                                   QStringLiteral("agent")};
    return int(modes.indexOf(m_preparationMode));
}

void PrinterSettingsViewModel::chooseReceiptMode(int index)
{
    const QVariantList choices = receiptModeChoices();
    if (index < 0 || index >= choices.size())
        return;
    // The mode is taken from the row at the index, so the index follows the choices' order.
    m_receiptMode = choices.at(index).toMap().value(QStringLiteral("value")).toString();
    emit changed();
}

void PrinterSettingsViewModel::choosePreparationMode(int index)
{
    const QVariantList choices = preparationModeChoices();
    if (index < 0 || index >= choices.size())
        return;
    m_preparationMode = choices.at(index).toMap().value(QStringLiteral("value")).toString();
    emit changed();
}

void PrinterSettingsViewModel::setBluetoothAddress(const QString &address)
{
    if (address == m_settings.bluetoothAddress)
        return;
    m_settings.bluetoothAddress = address;
    emit changed();
}

void PrinterSettingsViewModel::chooseBluetoothPrinter(const QString &address, const QString &name)
{
    // Emits even when the values are unchanged.
    m_settings.bluetoothAddress = address;
    m_settings.bluetoothName = name;
    emit changed();
}

void PrinterSettingsViewModel::setUsbDevice(std::optional<UsbPrinterDevice> device)
{
    // None clears the selection, as the USB search does when the device is gone.
    m_settings.usbDevice = std::move(device);
    emit changed();
}

void PrinterSettingsViewModel::chooseWindowsPrinter(int index)
{
    if (index < 0 || index >= m_windowsPrinters.size())
        return;
    // The name is taken from the loaded Windows printer list.
    m_settings.windowsPrinter = m_windowsPrinters.at(index);
    emit changed();
}

void PrinterSettingsViewModel::setHostText(const QString &text)
{
    if (text == m_hostText)
        return;
    m_hostText = text;
    emit changed();
}

void PrinterSettingsViewModel::setPortText(const QString &text)
{
    setDigits(m_portText, text);
}

void PrinterSettingsViewModel::setWidthText(const QString &text)
{
    setDigits(m_widthText, text);
}

void PrinterSettingsViewModel::setDigits(QString &field, const QString &text)
{
    // Also announced when only refused characters went away, so the field shows the kept text.
    const QString digits = digitsOf(text, kNumberMaxLength);
    // Field "91" and text "91a" give digits "91", equal to the field but not to the text, so
    // changed is emitted and the field shows "91" again.
    if (digits == field && digits == text)
        return;
    field = digits;
    emit changed();
}

void PrinterSettingsViewModel::takeNetworkAddress(const QString &host, int port)
{
    // Taken as given; the host is trimmed only by localPrinter.
    m_hostText = host;
    m_portText = QString::number(port);
    emit changed();
}

QVariantList PrinterSettingsViewModel::serverPrinterRows() const
{
    QVariantList rows;
    // Name "" with usage "Bar", and no host, port or width, gives the title "Imprimante · Bar" and
    // the subtitle "sans host:" followed by the default port and width.
    for (const QJsonObject &entry : m_serverPrinters) {
        const QString name = textIn(entry, "name").trimmed();
        const QString usage = textIn(entry, "usage_label").trimmed();
        QString title = name.isEmpty() ? kDefaultServerPrinterName : name;
        if (!usage.isEmpty())
            title += QStringLiteral(" · ") + usage;
        const QString host = textIn(entry, "host").trimmed();
        QString subtitle = addressLine(host.isEmpty() ? QStringLiteral("sans host") : host,
                                       wholeNumberIn(entry, "port"), wholeNumberIn(entry, "width"));
        const QString mode = textIn(entry, "mode").trimmed();
        if (!mode.isEmpty())
            subtitle += QStringLiteral(" · ") + mode;
        rows.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}});
    }
    return rows;
}

bool PrinterSettingsViewModel::defaultPrinterVisible() const
{
    // The default printer row shows only with a non-blank server host.
    return m_serverHost && !m_serverHost->trimmed().isEmpty();
}

QString PrinterSettingsViewModel::defaultPrinterSubtitle() const
{
    return defaultPrinterVisible() ? addressLine(m_serverHost->trimmed(), m_serverPort, m_serverWidth) : QString();
}

bool PrinterSettingsViewModel::noImportedPrinter() const
{
    // True when there is neither an imported list nor a default printer.
    return m_serverPrinters.isEmpty() && !defaultPrinterVisible();
}

LabelPrinterSettings PrinterSettingsViewModel::localPrinter() const
{
    // A copy with the text fields parsed; m_settings itself is left unchanged.
    LabelPrinterSettings settings = m_settings;
    settings.host = m_hostText.trimmed();
    // A port outside 1..65535 is no port: the usual one is stored, as for a field left empty.
    const std::optional<int> port = numberOf(m_portText);
    // "70000" and "0" both give kDefaultPort.
    settings.port = port && *port >= 1 && *port <= 65535 ? *port : kDefaultPort;
    // The width has no range check; only a field that does not parse gives the default.
    settings.width = numberOf(m_widthText).value_or(kDefaultWidth);
    return settings;
}

QJsonObject PrinterSettingsViewModel::localPrinterEntry() const
{
    const LabelPrinterSettings settings = localPrinter();
    // A network entry is built here with an empty name. Other connections go through
    // PrintQueueRouting with a name picked per connection.
    if (settings.connection == QLatin1String("network")) {
        return QJsonObject{
            {QStringLiteral("name"), QString()},       {QStringLiteral("connection"), settings.connection},
            {QStringLiteral("host"), settings.host},   {QStringLiteral("port"), settings.port},
            {QStringLiteral("width"), settings.width}, {QStringLiteral("windows_printer"), settings.windowsPrinter}};
    }
    // The Windows printer name is the fallback, replaced by the Bluetooth name or the USB device's
    // name.
    QString name = settings.windowsPrinter;
    if (settings.connection == QLatin1String("bluetooth"))
        name = settings.bluetoothName;
    else if (settings.connection == QLatin1String("usb") && settings.usbDevice)
        name = settings.usbDevice->name;
    // When the routing gives no entry, an empty object is returned.
    return PrintQueueRouting::localPrinterEntry(settings, name).value_or(QJsonObject());
}

void PrinterSettingsViewModel::importFromServer()
{
    if (!m_loaded || m_importing || isClosed()
        || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    _import();
}

QCoro::Task<> PrinterSettingsViewModel::_import()
{
    const QPointer<PrinterSettingsViewModel> self(this);
    // Held as a QPointer because the services may go away during the refresh.
    const QPointer<ScreenServices> reach = services();
    m_importing = true;
    emit changed();
    // Without a controller there is no refresh, and the stored values are read as they are.
    if (AppController *core = controller())
        co_await core->refresh();
    if (!self || !reach)
        co_return;
    // The refresh reports its failure in the state: what is read below is then the old list.
    std::optional<QString> failure;
    // A reported error takes precedence over being offline.
    if (state().error)
        failure = *state().error;
    else if (!state().online)
        failure = QString::fromUtf8(ApiException::kUnreachableMessage);
    SessionStore &session = reach->session();
    std::optional<QString> host;
    std::optional<int> port;
    std::optional<int> width;
    QList<QJsonObject> printers;
    // True only when all four reads succeed; any exception leaves every shown value as it was.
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
        // Only usable values replace the typed text: a blank host, a port of 0 or less, or a width
        // of 95 or less keep the field. A width of 80 keeps it, and 384 replaces it.
        if (host && !host->trimmed().isEmpty())
            m_hostText = *host;
        if (port && *port > 0)
            m_portText = QString::number(*port);
        if (width && *width > 95)
            m_widthText = QString::number(*width);
        emit imported();
    }
    emit changed();
    // A refresh failure shows its message even when the read succeeded and the lists were updated
    // from the stored values.
    showMessage(failure ? *failure : strings().serverPrintersImported());
}
