/*
 * Gives the base channel an invoke that always fails, and builds the program's channel. platform()
 * makes one NativePrinterChannel from the platform's USB ports, adding serial ports on Linux and
 * Windows only.
 */
#include "printing/printer_channel.h"

#include "printing/native_printer_channel.h"
#include "printing/serial_printer_ports.h"
#include "printing/usb_printer_ports.h"

MissingChannelHandlerException::MissingChannelHandlerException(const QString &method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, QLatin1String(PrinterChannel::name))
                             .toStdString()),
      m_method(method)
{ }

QCoro::Task<QVariant> PrinterChannel::invoke(QString method, QVariantMap arguments)
{
    Q_UNUSED(arguments);
    // The co_return below makes this a coroutine, so the exception reaches the caller when the
    // task is awaited.
    throw MissingChannelHandlerException(method);
    co_return QVariant();
}

PrinterChannel &PrinterChannel::platform()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN)
    auto serial = std::make_unique<SerialPrinterPorts>(SerialPrinterPorts::platformLister());
#else
    std::unique_ptr<SerialPrinterPorts> serial; // no Bluetooth serial ports known here
#endif
    // Built on the first call only; later calls return this same channel.
    static NativePrinterChannel channel(UsbPrinterPorts::platform(), std::move(serial));
    return channel;
}
