#pragma once

#include "printing/printer_channel.h"

#include <chrono>
#include <memory>

class SerialPrinterPorts;
class UsbPrinterPorts;

// The printer channel's native side on desktop systems: USB printers through the system's USB
// printer devices (Linux) or spooler ports (Windows), Bluetooth printers through their serial
// ports. Answers the channel's calls with its value types; a failure is a
// PlatformChannelException whose message is the French text of the string table.
class NativePrinterChannel : public PrinterChannel
{
public:
    // Either side may be missing: its calls then fail as a missing handler would, and the
    // channel does not offer that kind of printer. The idle time-out ends a job on a printer
    // that takes no byte for that long (kept below the transport's bound on a whole call, so the
    // job is dropped from the device before the transport gives up waiting).
    NativePrinterChannel(std::unique_ptr<UsbPrinterPorts> usb, std::unique_ptr<SerialPrinterPorts> serial,
                         std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout);
    ~NativePrinterChannel() override;

    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{10000};

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;
    [[nodiscard]] QStringList connections() const override;

private:
    QCoro::Task<QVariant> printUsb(QVariantMap arguments);
    QCoro::Task<QVariant> printBluetooth(QVariantMap arguments);
    [[nodiscard]] QVariant listUsbPrinters() const;
    [[nodiscard]] QVariant usbPermission(const QVariantMap &arguments) const;
    [[nodiscard]] QVariant listBluetoothPrinters() const;

    std::unique_ptr<UsbPrinterPorts> m_usb;
    std::unique_ptr<SerialPrinterPorts> m_serial;
    std::chrono::milliseconds m_idleTimeout;
};
