#pragma once

#include "printing/device_failure.h"
#include "printing/usb_printer_device.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// One USB printer this computer reaches, with where the system keeps it.
struct UsbPrinterPort
{
    UsbPrinterDevice device;
    bool hasPermission = false;
    // The device file (Linux) or the installed printer's name (Windows).
    QString target;
};

// The USB printers of this computer, and printing on one of them.
class UsbPrinterPorts
{
public:
    virtual ~UsbPrinterPorts() = default;

    [[nodiscard]] virtual QList<UsbPrinterPort> list() = 0;
    // Nothing when the printer took every byte; otherwise why not.
    [[nodiscard]] virtual QCoro::Task<std::optional<DeviceFailure>> print(UsbPrinterPort port, QByteArray bytes,
                                                                          std::chrono::milliseconds idleTimeout) = 0;

    // The listed printer a stored device stands for: the one with its device id (when its
    // vendor and product agree), else the only one of that vendor and product (the printer
    // came back under another number).
    [[nodiscard]] static std::optional<UsbPrinterPort> find(const QList<UsbPrinterPort> &ports,
                                                            const UsbPrinterDevice &device);

    // This system's USB printers; none where the program has no way to reach them.
    [[nodiscard]] static std::unique_ptr<UsbPrinterPorts> platform();
};

// Where Linux keeps the USB printer class's device files and their sysfs entries.
struct UsbPrinterClassRoots
{
    QString devices = QStringLiteral("/dev/usb");
    QString sysfsClass = QStringLiteral("/sys/class/usbmisc");
};

// Printers of the kernel's USB printer class: device files lpN in a device folder
// (/dev/usb), described by the class folder of sysfs (/sys/class/usbmisc/lpN/device/..).
// The device id is N.
class UsbPrinterClassPorts : public UsbPrinterPorts
{
public:
    using Roots = UsbPrinterClassRoots;

    explicit UsbPrinterClassPorts(Roots roots = {}) : m_roots(std::move(roots)) { }

    [[nodiscard]] QList<UsbPrinterPort> list() override;
    [[nodiscard]] QCoro::Task<std::optional<DeviceFailure>> print(UsbPrinterPort port, QByteArray bytes,
                                                                  std::chrono::milliseconds idleTimeout) override;

private:
    Roots m_roots;
};
