/*
 * Lists USB printers and prints to them, with one implementation per system chosen by platform().
 * On Linux, list() scans the device folder for lpN character devices, fills in vendor, product and
 * names from sysfs, and print() hands the bytes to DeviceFileWriter. On Windows, installed
 * printers on USBnnn ports are listed and printed to through the spooler. find() matches a stored
 * device against a fresh list, first by device id, then by a unique vendor and product.
 */
#include "printing/usb_printer_ports.h"

#include "printing/device_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include "printing/windows_spooler_win32.h"
#endif

namespace {

// Texts of sysfs are short; a longer one is not a name.
constexpr qint64 kUsbAttributeMaxBytes = 256;
constexpr qsizetype kUsbNameMaxLength = 128;

// Reads at most kUsbAttributeMaxBytes as UTF-8 and turns each non-printable character, such as the
// trailing newline, into a space. It then collapses space runs, trims, and cuts the result to
// kUsbNameMaxLength characters. A file that cannot be opened gives an empty text.
QString readUsbAttribute(const QString &folder, const char *name)
{
    QFile file(folder + u'/' + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.read(kUsbAttributeMaxBytes));
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        clean.append(c.isPrint() ? c : QChar(u' '));
    return clean.simplified().left(kUsbNameMaxLength);
}

qint64 readUsbHexAttribute(const QString &folder, const char *name)
{
    bool ok = false;
    const qint64 value = readUsbAttribute(folder, name).toLongLong(&ok, 16);
    // The text is read as hex, so "04b8" gives 1208. Anything unreadable or outside 0 through
    // 0xffff gives 0, which usbNumbersAgree and sameUsbModel treat as unknown.
    return ok && value >= 0 && value <= 0xffff ? value : 0;
}

// "lp3" → 3; anything else → -1.
qint64 usbPrinterNumber(const QString &fileName)
{
    if (!fileName.startsWith(QLatin1String("lp")) || fileName.size() > 8)
        return -1;
    bool ok = false;
    const qint64 number = QStringView(fileName).mid(2).toLongLong(&ok);
    // The first character after "lp" must be a digit, so signed forms such as "lp-0" or "lp+3" are
    // refused. For a bare "lp" the failed conversion ends the check before front() is reached.
    return ok && number >= 0 && QStringView(fileName).mid(2).front().isDigit() ? number : -1;
}

bool sameUsbModel(const UsbPrinterDevice &a, const UsbPrinterDevice &b)
{
    // A model match needs both ids known, so a stored device with vendor or product 0 never
    // matches by model.
    return a.vendorId != 0 && a.productId != 0 && a.vendorId == b.vendorId && a.productId == b.productId;
}

// Numbers the stored device and the listed one both know must agree.
bool usbNumbersAgree(qint64 stored, qint64 listed)
{
    return stored == 0 || listed == 0 || stored == listed;
}

} // namespace

std::optional<UsbPrinterPort> UsbPrinterPorts::find(const QList<UsbPrinterPort> &ports, const UsbPrinterDevice &device)
{
    for (const UsbPrinterPort &port : ports) {
        if (port.device.deviceId == device.deviceId && usbNumbersAgree(device.vendorId, port.device.vendorId)
            && usbNumbersAgree(device.productId, port.device.productId))
            return port;
    }
    // This pass runs only when no port has the device id, for example a stored lp3 that came back
    // as lp5 with the same vendor and product.
    std::optional<UsbPrinterPort> only;
    for (const UsbPrinterPort &port : ports) {
        if (!sameUsbModel(device, port.device))
            continue;
        if (only)
            return std::nullopt; // two of that model: which one is meant cannot be told
        only = port;
    }
    return only;
}

QList<UsbPrinterPort> UsbPrinterClassPorts::list()
{
    QList<UsbPrinterPort> ports;
    const QDir devices(m_roots.devices);
    const QStringList names =
        devices.entryList({QStringLiteral("lp*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const qint64 number = usbPrinterNumber(name);
        if (number < 0 || !DeviceFileWriter::isCharacterDevice(devices.filePath(name)))
            continue;
        UsbPrinterPort port;
        port.target = devices.filePath(name);
        port.device.deviceId = number;
        // The class entry's "device" is the printer's USB interface; the USB device above it
        // names vendor, product and maker.
        const QString interfaceFolder =
            QFileInfo(m_roots.sysfsClass + u'/' + name + QStringLiteral("/device")).canonicalFilePath();
        // When the sysfs entry is missing, vendor and product stay 0 and the name falls back to
        // the file name, such as "lp0".
        if (!interfaceFolder.isEmpty()) {
            const QString usbDevice = QFileInfo(interfaceFolder).path();
            port.device.vendorId = readUsbHexAttribute(usbDevice, "idVendor");
            port.device.productId = readUsbHexAttribute(usbDevice, "idProduct");
            port.device.manufacturer = readUsbAttribute(usbDevice, "manufacturer");
            port.device.name = readUsbAttribute(usbDevice, "product");
        }
        if (port.device.name.isEmpty())
            port.device.name = name;
        port.hasPermission = DeviceFileWriter::mayWrite(port.target);
        ports.append(port);
    }
    // Sorting by device id puts lp2 before lp10, which a name order would not.
    std::sort(ports.begin(), ports.end(),
              [](const UsbPrinterPort &a, const UsbPrinterPort &b) { return a.device.deviceId < b.device.deviceId; });
    return ports;
}

QCoro::Task<std::optional<DeviceFailure>> UsbPrinterClassPorts::print(UsbPrinterPort port, QByteArray bytes,
                                                                      std::chrono::milliseconds idleTimeout)
{
    const std::optional<DeviceFailure> failure = co_await DeviceFileWriter::write(port.target, bytes, idleTimeout);
    co_return failure;
}

#ifdef Q_OS_WIN

namespace {

// USB printers as Windows reaches them: installed printers on a USB port (USB001, …), printed
// to raw through the spooler, which knows the printer's driver and its USB device.
class SpoolerUsbPrinterPorts : public UsbPrinterPorts
{
public:
    QList<UsbPrinterPort> list() override
    {
        QList<UsbPrinterPort> ports;
        // The device id is the USB port's number, so port "USB001" gives 1. Printers on any other
        // port are left out, and the driver's name fills the manufacturer field.
        for (const WindowsPrinterPort &printer : WindowsSpooler().listPrinterPorts()) {
            const std::optional<unsigned> number = WindowsSpooler::usbPortNumber(printer.port);
            if (!number)
                continue;
            UsbPrinterPort port;
            port.device.deviceId = *number;
            port.device.name = QString::fromStdWString(printer.name);
            port.device.manufacturer = QString::fromStdWString(printer.driver);
            port.target = port.device.name;
            port.hasPermission = true; // the spooler decides at printing
            ports.append(port);
        }
        return ports;
    }

    QCoro::Task<std::optional<DeviceFailure>> print(UsbPrinterPort port, QByteArray bytes,
                                                    std::chrono::milliseconds) override
    {
        // There is no co_await, so the spooler call runs to its end inside the task and the idle
        // timeout goes unused. Any spooler error becomes Refused and its text is dropped.
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        const std::span<const unsigned char> view(data, static_cast<std::size_t>(bytes.size()));
        try {
            WindowsSpooler().printRaw(port.target.toStdWString(), view);
        } catch (const WindowsSpoolerError &) {
            co_return DeviceFailure::Refused;
        }
        co_return std::nullopt;
    }
};

} // namespace

#endif

// On a build that is neither Windows nor Linux the caller gets nullptr.
std::unique_ptr<UsbPrinterPorts> UsbPrinterPorts::platform()
{
#if defined(Q_OS_WIN)
    return std::make_unique<SpoolerUsbPrinterPorts>();
#elif defined(Q_OS_LINUX)
    return std::make_unique<UsbPrinterClassPorts>();
#else
    return nullptr;
#endif
}
