#pragma once

#include "printing/device_failure.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// A serial port a printer is reached on: a paired Bluetooth printer's Serial Port Profile
// (/dev/rfcomm0, COM5).
struct SerialPrinterPort
{
    QString name;             // what the lists show
    QString port;             // what is opened: "/dev/rfcomm0", "COM5"
    QString bluetoothAddress; // "00:11:22:AA:BB:CC" where the system gives it, else empty
};

// Where Linux keeps its RFCOMM terminals (rfcommN) and their sysfs entries, which give the
// remote address.
struct RfcommRoots
{
    QString devices = QStringLiteral("/dev");
    QString sysfsTty = QStringLiteral("/sys/class/tty");
};

// The Bluetooth serial printers of this computer, and printing on one of them through Qt
// Serial Port (flow control off; the link, not a baud rate, sets the pace).
class SerialPrinterPorts
{
public:
    using Lister = std::function<QList<SerialPrinterPort>()>;
    using LinuxRoots = RfcommRoots;

    explicit SerialPrinterPorts(Lister lister) : m_lister(std::move(lister)) { }

    [[nodiscard]] static Lister rfcommLister(LinuxRoots roots = {});
    // This system's own: RFCOMM terminals on Linux, Bluetooth COM ports on Windows, none
    // elsewhere.
    [[nodiscard]] static Lister platformLister();

    [[nodiscard]] QList<SerialPrinterPort> list() const;

    // The port an address names: a listed port, the port of a listed Bluetooth address, or,
    // where the system names terminals by path, the path of a terminal device. None when the
    // address names nothing there is.
    [[nodiscard]] std::optional<QString> resolve(const QString &address) const;

    // Nothing when the port took every byte; otherwise why not.
    [[nodiscard]] static QCoro::Task<std::optional<DeviceFailure>> print(QString port, QByteArray bytes,
                                                                         std::chrono::milliseconds idleTimeout);

private:
    Lister m_lister;
};
