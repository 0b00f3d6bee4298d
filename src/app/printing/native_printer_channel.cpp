/*
 * Answers printer calls from the platform channel using native USB and serial ports. invoke
 * dispatches by method name only for the port kinds given at construction and passes anything else
 * to PrinterChannel::invoke. The helpers turn loose QVariantMap arguments into device identifiers
 * and a byte stream. Printing finds the port, sends with the idle timeout, and maps any
 * DeviceFailure to a PlatformChannelException.
 */
#include "printing/native_printer_channel.h"

#include "printing/serial_printer_ports.h"
#include "printing/usb_printer_ports.h"

#include <QVariantList>

#include <limits>

namespace {

// Both the code and the message come from DeviceFailures for the given kind and failure.
PlatformChannelException deviceFailure(DeviceKind kind, DeviceFailure failure)
{
    return PlatformChannelException(DeviceFailures::code(kind, failure), DeviceFailures::message(kind, failure));
}

// An identifier of the call: a whole number in range, else none (which matches no device).
std::optional<qint64> channelIdentifier(const QVariantMap &arguments, const char *key)
{
    const QVariant value = arguments.value(QLatin1String(key));
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Rejects values that do not convert, negatives and anything above 2147483647: "12" gives 12,
    // but -1 or "abc" give none.
    if (!ok || number < 0 || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return number;
}

std::optional<UsbPrinterDevice> channelDevice(const QVariantMap &arguments)
{
    const std::optional<qint64> deviceId = channelIdentifier(arguments, "deviceId");
    const std::optional<qint64> vendorId = channelIdentifier(arguments, "vendorId");
    const std::optional<qint64> productId = channelIdentifier(arguments, "productId");
    // A device needs all three identifiers; if any one is missing, the lookup ends in NotFound.
    if (!deviceId || !vendorId || !productId)
        return std::nullopt;
    UsbPrinterDevice device;
    device.deviceId = *deviceId;
    device.vendorId = *vendorId;
    device.productId = *productId;
    return device;
}

// The stream arrives as a list of integers, one per byte (its low 8 bits).
QByteArray channelBytes(const QVariantMap &arguments)
{
    const QVariant value = arguments.value(QStringLiteral("bytes"));
    // A byte array passes through as it is; otherwise each list element keeps its low 8 bits, so
    // 300 becomes 44 and -1 becomes 255.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    const QVariantList values = value.toList();
    QByteArray bytes;
    bytes.reserve(values.size());
    for (const QVariant &byte : values)
        bytes.append(static_cast<char>(byte.toLongLong() & 0xff));
    return bytes;
}

} // namespace

NativePrinterChannel::NativePrinterChannel(std::unique_ptr<UsbPrinterPorts> usb,
                                           std::unique_ptr<SerialPrinterPorts> serial,
                                           std::chrono::milliseconds idleTimeout)
    : m_usb(std::move(usb)), m_serial(std::move(serial)), m_idleTimeout(idleTimeout)
{ }

NativePrinterChannel::~NativePrinterChannel() = default;

// Names the connection kinds this channel serves; the serial ports stand for bluetooth.
QStringList NativePrinterChannel::connections() const
{
    QStringList kinds;
    if (m_usb)
        kinds.append(QStringLiteral("usb"));
    if (m_serial)
        kinds.append(QStringLiteral("bluetooth"));
    return kinds;
}

QCoro::Task<QVariant> NativePrinterChannel::invoke(QString method, QVariantMap arguments)
{
    // Methods for a port kind that was not given fall through to the base class, as do unknown
    // names.
    if (m_usb) {
        if (method == QLatin1String("printUsb")) {
            const QVariant answer = co_await printUsb(arguments);
            co_return answer;
        }
        if (method == QLatin1String("listUsbPrinters"))
            co_return listUsbPrinters();
        if (method == QLatin1String("requestUsbPermission"))
            co_return usbPermission(arguments);
    }
    if (m_serial) {
        if (method == QLatin1String("printBluetooth")) {
            const QVariant answer = co_await printBluetooth(arguments);
            co_return answer;
        }
        if (method == QLatin1String("listBluetoothPrinters"))
            co_return listBluetoothPrinters();
        // Paired printers are the system's business: there is nothing to ask here.
        if (method == QLatin1String("requestBluetoothPermission"))
            co_return QVariant(true);
    }
    const QVariant none = co_await PrinterChannel::invoke(method, arguments);
    co_return none;
}

QCoro::Task<QVariant> NativePrinterChannel::printUsb(QVariantMap arguments)
{
    const std::optional<UsbPrinterDevice> device = channelDevice(arguments);
    // Listed again at each job: the printer may have been unplugged or come back since.
    const QList<UsbPrinterPort> ports = m_usb->list();
    // Without valid identifiers the list is still read, but no port is searched, so the call ends
    // in NotFound.
    const std::optional<UsbPrinterPort> port = device ? UsbPrinterPorts::find(ports, *device) : std::nullopt;
    if (!port)
        throw deviceFailure(DeviceKind::Usb, DeviceFailure::NotFound);
    // The bytes are read only once the port is found, so an unknown printer fails before the
    // stream is converted.
    const QByteArray bytes = channelBytes(arguments);
    // Failures come back as values rather than exceptions, and are turned into channel exceptions
    // of kind Usb.
    const std::optional<DeviceFailure> failure = co_await m_usb->print(*port, bytes, m_idleTimeout);
    if (failure)
        throw deviceFailure(DeviceKind::Usb, *failure);
    co_return QVariant();
}

QCoro::Task<QVariant> NativePrinterChannel::printBluetooth(QVariantMap arguments)
{
    // A missing address converts to an empty string and goes to resolve like any other.
    const QString address = arguments.value(QStringLiteral("address")).toString();
    const std::optional<QString> port = m_serial->resolve(address);
    if (!port)
        throw deviceFailure(DeviceKind::Bluetooth, DeviceFailure::NotFound);
    const QByteArray bytes = channelBytes(arguments);
    // Serial printing is a static call on the resolved port name; only resolve and list use the
    // injected instance.
    const std::optional<DeviceFailure> failure = co_await SerialPrinterPorts::print(*port, bytes, m_idleTimeout);
    if (failure)
        throw deviceFailure(DeviceKind::Bluetooth, *failure);
    co_return QVariant();
}

QVariant NativePrinterChannel::listUsbPrinters() const
{
    QVariantList devices;
    for (const UsbPrinterPort &port : m_usb->list()) {
        devices.append(QVariantMap{{QStringLiteral("deviceId"), port.device.deviceId},
                                   {QStringLiteral("vendorId"), port.device.vendorId},
                                   {QStringLiteral("productId"), port.device.productId},
                                   {QStringLiteral("name"), port.device.name},
                                   {QStringLiteral("manufacturer"), port.device.manufacturer},
                                   {QStringLiteral("hasPermission"), port.hasPermission}});
    }
    return devices;
}

QVariant NativePrinterChannel::usbPermission(const QVariantMap &arguments) const
{
    // The system's own access rights answer: nothing is granted here.
    const std::optional<UsbPrinterDevice> device = channelDevice(arguments);
    const std::optional<UsbPrinterPort> port = device ? UsbPrinterPorts::find(m_usb->list(), *device) : std::nullopt;
    // False both when the device is not listed and when it is listed without permission.
    return QVariant(port.has_value() && port->hasPermission);
}

QVariant NativePrinterChannel::listBluetoothPrinters() const
{
    QVariantList printers;
    // port.port is returned under "address", the value printBluetooth later hands to resolve.
    for (const SerialPrinterPort &port : m_serial->list()) {
        printers.append(QVariantMap{{QStringLiteral("name"), port.name},
                                    {QStringLiteral("address"), port.port},
                                    {QStringLiteral("bluetoothAddress"), port.bluetoothAddress}});
    }
    return printers;
}
