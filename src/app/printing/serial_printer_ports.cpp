/*
 * Lists the serial ports a printer can be reached on, turns an address a user typed into one of
 * those ports, and writes a print job to a port. A SerialPrinterPorts holds a lister function.
 * list calls that function, and resolve matches against what it returns: first by port name, then
 * by Bluetooth address, then by a bare terminal path. On Linux the lister scans rfcommN device
 * nodes and reads each one's remote address from sysfs; on Windows it asks the system for its
 * Bluetooth COM ports. print writes every byte, then waits on a WakeUp until the port's output
 * drains, an error is raised, or the idle timeout passes with no progress. It maps Qt serial
 * errors to DeviceFailure values.
 */
#include "printing/serial_printer_ports.h"

#include "core/remaining_time.h"
#include "core/wake_up.h"
#include "printing/device_file_writer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>

#include <algorithm>

#ifdef Q_OS_WIN
#include "printing/windows_serial_ports_win32.h"
#endif

namespace {

// A port that took nothing is looked at again at least this often: a port that went away does
// not always say so.
constexpr std::chrono::milliseconds kSerialRetryInterval(200);

bool isBluetoothAddress(const QString &text)
{
    // Accepts exactly six colon-separated hex pairs in either case, such as "00:11:22:aa:bb:cc";
    // dashes or surrounding text fail.
    static const QRegularExpression address(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return address.match(text).hasMatch();
}

QString readSerialAttribute(const QString &path)
{
    // A file that is absent or cannot be read gives an empty string, which the address check then
    // rejects.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

// A terminal device given by its path (a serial port the system did not list as Bluetooth).
bool isTerminalDevice(const QString &path)
{
    return QFileInfo(path).isAbsolute() && DeviceFileWriter::isCharacterDevice(path);
}

// The `opening` flag separates a port missing when it is opened (NotFound) from one lost while
// writing (Gone).
DeviceFailure failureOfSerialPort(QSerialPort::SerialPortError error, const QString &port, bool opening)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return opening ? DeviceFailure::NotFound : DeviceFailure::Gone;
    case QSerialPort::PermissionError:
        // Qt says the same for a port another program holds; the rights tell the two apart.
        return opening && DeviceFileWriter::mayWrite(port) ? DeviceFailure::Busy : DeviceFailure::NoAccess;
    case QSerialPort::OpenError:
        return DeviceFailure::Busy;
    case QSerialPort::ResourceError:
        return opening ? DeviceFailure::NotFound : DeviceFailure::Gone;
    case QSerialPort::TimeoutError:
        return DeviceFailure::TimedOut;
    case QSerialPort::NoError:
    case QSerialPort::WriteError:
    case QSerialPort::ReadError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::NotOpenError:
    case QSerialPort::UnknownError:
        break;
    }
    // Errors with no mapping of their own, including NoError and WriteError, count as Refused.
    return DeviceFailure::Refused;
}

} // namespace

SerialPrinterPorts::Lister SerialPrinterPorts::rfcommLister(LinuxRoots roots)
{
    return [roots] {
        QList<SerialPrinterPort> ports;
        const QDir devices(roots.devices);
        const QStringList names = devices.entryList({QStringLiteral("rfcomm*")}, QDir::System | QDir::Files);
        static const QRegularExpression rfcommName(QStringLiteral("^rfcomm[0-9]{1,3}$"));
        for (const QString &name : names) {
            // The glob also lets through names like "rfcommX" or "rfcomm1234"; only "rfcomm"
            // followed by one to three digits is kept.
            if (!rfcommName.match(name).hasMatch())
                continue;
            SerialPrinterPort port;
            port.port = devices.filePath(name);
            const QString address = readSerialAttribute(roots.sysfsTty + u'/' + name + QStringLiteral("/address"));
            // Only a well-formed address is kept, upper-cased so it displays and compares
            // uniformly; otherwise the port is shown by its bare device name.
            if (isBluetoothAddress(address) && address != QLatin1String("00:00:00:00:00:00"))
                port.bluetoothAddress = address.toUpper();
            port.name =
                port.bluetoothAddress.isEmpty() ? name : name + QStringLiteral(" (") + port.bluetoothAddress + u')';
            ports.append(port);
        }
        // Shorter paths sort first, so "/dev/rfcomm2" (12 characters) comes before "/dev/rfcomm10"
        // (13), then ties sort alphabetically.
        std::sort(ports.begin(), ports.end(), [](const SerialPrinterPort &a, const SerialPrinterPort &b) {
            return a.port.size() != b.port.size() ? a.port.size() < b.port.size() : a.port < b.port;
        });
        return ports;
    };
}

SerialPrinterPorts::Lister SerialPrinterPorts::platformLister()
{
#if defined(Q_OS_WIN)
    return [] {
        QList<SerialPrinterPort> ports;
        for (const WindowsSerialPort &port : WindowsSerialPorts::bluetoothPrinterPorts(WindowsSerialPorts::list())) {
            SerialPrinterPort printer;
            printer.port = QString::fromStdWString(port.portName);
            printer.name = QString::fromStdWString(port.friendlyName);
            // A port with no friendly name is shown by its COM name.
            if (printer.name.isEmpty())
                printer.name = printer.port;
            printer.bluetoothAddress = QString::fromStdWString(WindowsSerialPorts::bluetoothAddress(port.instanceId));
            ports.append(printer);
        }
        return ports;
    };
#elif defined(Q_OS_LINUX)
    return rfcommLister();
#else
    return [] { return QList<SerialPrinterPort>(); };
#endif
}

QList<SerialPrinterPort> SerialPrinterPorts::list() const
{
    // An empty lister lists no ports, so resolve then only accepts terminal paths.
    return m_lister ? m_lister() : QList<SerialPrinterPort>();
}

std::optional<QString> SerialPrinterPorts::resolve(const QString &address) const
{
    const QString wanted = address.trimmed();
    // An empty or whitespace-only address resolves to nothing.
    if (wanted.isEmpty())
        return std::nullopt;
    const QList<SerialPrinterPort> ports = list();
    for (const SerialPrinterPort &port : ports) {
        // A case-insensitive port-name match wins over everything else, so "com5" finds "COM5".
        if (port.port.compare(wanted, Qt::CaseInsensitive) == 0)
            return port.port;
    }
    // Text shaped like a Bluetooth address can only match a listed address; it is never tried as a
    // path.
    if (isBluetoothAddress(wanted)) {
        for (const SerialPrinterPort &port : ports) {
            if (port.bluetoothAddress.compare(wanted, Qt::CaseInsensitive) == 0)
                return port.port;
        }
        return std::nullopt;
    }
    // An unlisted absolute path to a character device is accepted unchanged; a relative path or a
    // regular file is not.
    if (isTerminalDevice(wanted))
        return wanted;
    return std::nullopt;
}

QCoro::Task<std::optional<DeviceFailure>> SerialPrinterPorts::print(QString portName, QByteArray bytes,
                                                                    std::chrono::milliseconds idleTimeout)
{
    QSerialPort port;
    port.setPortName(portName);
    // Open failures are mapped with opening set, so a missing port reads NotFound rather than
    // Gone.
    if (!port.open(QIODevice::WriteOnly))
        co_return failureOfSerialPort(port.error(), portName, true);
    // The printer's own pace: no hardware or software handshake.
    port.setFlowControl(QSerialPort::NoFlowControl);

    WakeUp wakeUp;
    QObject::connect(&port, &QSerialPort::bytesWritten, &wakeUp, &WakeUp::wake);
    QObject::connect(&port, &QSerialPort::errorOccurred, &wakeUp, &WakeUp::wake);
    // After a short write the pending output is cleared, so no partial job prints later.
    if (port.write(bytes) != bytes.size()) {
        const QSerialPort::SerialPortError error = port.error();
        port.clear(QSerialPort::Output);
        co_return failureOfSerialPort(error, portName, false);
    }
    QDeadlineTimer idleDeadline(idleTimeout);
    // The smallest backlog seen so far; the idle deadline restarts only when the backlog drops
    // below it.
    qint64 waiting = port.bytesToWrite();
    // An error ends the wait even when the buffer is already empty.
    while (port.bytesToWrite() > 0 || port.error() != QSerialPort::NoError) {
        if (port.error() != QSerialPort::NoError) {
            const QSerialPort::SerialPortError error = port.error();
            port.clear(QSerialPort::Output);
            co_return failureOfSerialPort(error, portName, false);
        }
        if (idleDeadline.hasExpired()) {
            // Whatever the port still holds is dropped, not printed later.
            port.clear(QSerialPort::Output);
            co_return DeviceFailure::TimedOut;
        }
        // This wakes at least every 200 ms even without a signal, and never later than the
        // deadline. With 3 s left it waits at most 200 ms; with 50 ms left it waits 50 ms.
        const std::chrono::milliseconds limit = std::min(remainingOf(idleDeadline), kSerialRetryInterval);
        co_await wakeUp.next(limit);
        // For example, a backlog falling from 1000 to 600 bytes restarts the full idle timeout,
        // while a backlog stuck at 1000 lets the deadline run out.
        if (port.bytesToWrite() < waiting) {
            waiting = port.bytesToWrite();
            idleDeadline.setRemainingTime(idleTimeout); // a slow printer is not a stuck one
        }
    }
    // The buffer is empty and no error was raised.
    co_return std::nullopt;
}
