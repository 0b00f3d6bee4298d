#include "printing/printer_transport.h"

#include "printing/printer_channel.h"
#include "printing/socket_progress.h"
#include "printing/spooler.h"
#include "printing/windows_printer.h"

#include <QDeadlineTimer>
#include <QJsonValue>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QVariantList>

#include <chrono>

namespace {

QString textOf(const QJsonObject &entry, const char *key)
{
    return entry.value(QLatin1String(key)).toString().trimmed();
}

PrinterTransportException unreachablePrinter()
{
    return PrinterTransportException(QStringLiteral("Imprimante inaccessible."));
}

QVariantMap usbIdentifiers(const UsbPrinterDevice &device)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("deviceId"), device.deviceId);
    arguments.insert(QStringLiteral("vendorId"), device.vendorId);
    arguments.insert(QStringLiteral("productId"), device.productId);
    return arguments;
}

// The channel carries the stream as a list of integers, one per byte.
QVariantList byteList(const QByteArray &bytes)
{
    QVariantList values;
    values.reserve(bytes.size());
    for (const char byte : bytes)
        values.append(static_cast<int>(static_cast<unsigned char>(byte)));
    return values;
}

std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline)
{
    return std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
}

} // namespace

PrinterAddress PrinterAddress::fromPrinterEntry(const QJsonObject &printer)
{
    PrinterAddress address;
    if (printer.contains(QLatin1String("connection")))
        address.connection = textOf(printer, "connection");
    address.host = textOf(printer, "host");
    const QJsonValue port = printer.value(QLatin1String("port"));
    if (port.isDouble())
        address.port = port.toInt(address.port);
    address.bluetoothAddress = textOf(printer, "bluetooth_address");
    const QJsonValue usbDevice = printer.value(QLatin1String("usb_device"));
    if (usbDevice.isObject()) {
        try {
            address.usbDevice = UsbPrinterDevice::fromJson(usbDevice.toObject());
        } catch (const std::invalid_argument &) {
            // A damaged stored device counts as none: printing then says no device is chosen.
        }
    }
    address.windowsPrinter = textOf(printer, "windows_printer");
    return address;
}

PrinterTransport::PrinterTransport(Spooler *spooler, PrinterChannel *channel,
                                   std::chrono::milliseconds connectTimeout,
                                   std::chrono::milliseconds writeTimeout)
    : m_spooler(spooler != nullptr ? spooler : &Spooler::platform())
    , m_channel(channel != nullptr ? channel : &PrinterChannel::platform())
    , m_connectTimeout(connectTimeout)
    , m_writeTimeout(writeTimeout)
{
}

QCoro::Task<> PrinterTransport::send(PrinterAddress address, QByteArray bytes)
{
    const QString windowsPrinter = address.windowsPrinter.trimmed();
    const QString connection = address.connection.trimmed();

    // A named installed printer wins over whatever the connection says.
    if (!windowsPrinter.isEmpty()) {
        printThroughSpooler(windowsPrinter, bytes);
        co_return;
    }
    if (connection == QLatin1String("windows"))
        throw PrinterTransportException(QStringLiteral("Aucune imprimante Windows sélectionnée."));

    if (connection == QLatin1String("usb")) {
        if (!address.usbDevice.has_value())
            throw PrinterTransportException(QStringLiteral("Aucune imprimante USB sélectionnée."));
        QVariantMap arguments = usbIdentifiers(*address.usbDevice);
        arguments.insert(QStringLiteral("bytes"), byteList(bytes));
        const QString method = QStringLiteral("printUsb");
        const QString fallback = QStringLiteral("Impression USB impossible.");
        co_await printThroughChannel(method, arguments, fallback);
        co_return;
    }

    if (connection == QLatin1String("bluetooth")) {
        const QString bluetoothAddress = address.bluetoothAddress.trimmed();
        if (bluetoothAddress.isEmpty())
            throw PrinterTransportException(QStringLiteral("Imprimante Bluetooth non configurée."));
        QVariantMap arguments;
        arguments.insert(QStringLiteral("address"), bluetoothAddress);
        arguments.insert(QStringLiteral("bytes"), byteList(bytes));
        const QString method = QStringLiteral("printBluetooth");
        const QString fallback = QStringLiteral("Impression Bluetooth impossible.");
        co_await printThroughChannel(method, arguments, fallback);
        co_return;
    }

    const QString host = address.host.trimmed();
    if (host.isEmpty())
        throw PrinterTransportException(QStringLiteral("Adresse de l\u2019imprimante manquante."));
    const int port = address.port;
    co_await sendOverTcp(host, port, bytes);
}

QCoro::Task<QList<UsbPrinterDevice>> PrinterTransport::listUsbPrinters()
{
    const QString method = QStringLiteral("listUsbPrinters");
    const QVariantMap noArguments;
    const QVariant answer = co_await m_channel->invoke(method, noArguments);
    // A null answer is an empty list.
    const QVariantList entries = answer.toList();
    QList<UsbPrinterDevice> devices;
    devices.reserve(entries.size());
    for (const QVariant &entry : entries)
        devices.append(UsbPrinterDevice::fromPlatform(entry.toMap()));
    co_return devices;
}

QCoro::Task<bool> PrinterTransport::requestUsbPermission(UsbPrinterDevice device)
{
    const QString method = QStringLiteral("requestUsbPermission");
    const QVariantMap arguments = usbIdentifiers(device);
    const QVariant answer = co_await m_channel->invoke(method, arguments);
    // Only a real true grants: a missing or odd answer is a refusal.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

void PrinterTransport::printThroughSpooler(const QString &printerName, const QByteArray &bytes)
{
    try {
        WindowsPrinter(m_spooler).printRaw(printerName, bytes);
    } catch (const std::exception &error) {
        throw PrinterTransportException(QStringLiteral("Impression Windows impossible : ")
                                        + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> PrinterTransport::printThroughChannel(QString method, QVariantMap arguments,
                                                    QString fallbackMessage)
{
    // Only the native side's own errors become transport messages; anything else (such as
    // a missing native handler) tells a different story and passes unchanged.
    try {
        co_await m_channel->invoke(method, arguments);
    } catch (const PlatformChannelException &error) {
        throw PrinterTransportException(error.message().value_or(fallbackMessage));
    }
}

QCoro::Task<> PrinterTransport::sendOverTcp(QString host, int port, QByteArray bytes)
{
    if (port < 1 || port > 65535)
        throw unreachablePrinter();

    qint64 written = 0;
    QTcpSocket socket;
    // Printers sit on the local network; a proxy set for the rest of the system would only
    // get in the way of raw printing.
    socket.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&socket, &QIODevice::bytesWritten, &socket,
                     [&written](qint64 count) { written += count; });
    SocketProgress progress(&socket);

    // The connection must be up before the deadline. A refusal or a failed name lookup ends
    // the wait at once.
    socket.connectToHost(host, static_cast<quint16>(port));
    const QDeadlineTimer connectDeadline(m_connectTimeout);
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState || connectDeadline.hasExpired()) {
            socket.abort();
            throw unreachablePrinter();
        }
        const std::chrono::milliseconds limit = remainingOf(connectDeadline);
        co_await progress.next(limit);
    }

    if (m_sendBufferSize > 0)
        socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, m_sendBufferSize);

    // A printer busy printing takes bytes slowly, so the time-out runs again whenever it
    // took some; one that takes nothing for that long is stuck.
    const qint64 total = bytes.size();
    if (socket.write(bytes) != total) {
        socket.abort();
        throw unreachablePrinter();
    }
    QDeadlineTimer idleDeadline(m_writeTimeout);
    qint64 seen = 0;
    while (written < total) {
        if (socket.state() != QAbstractSocket::ConnectedState || idleDeadline.hasExpired()) {
            socket.abort();
            throw unreachablePrinter();
        }
        const std::chrono::milliseconds limit = remainingOf(idleDeadline);
        co_await progress.next(limit);
        if (written > seen) {
            seen = written;
            idleDeadline.setRemainingTime(m_writeTimeout);
        }
    }

    // Everything is handed over; replies are never read.
    socket.disconnectFromHost();
    const QDeadlineTimer closeDeadline(m_writeTimeout);
    while (socket.state() != QAbstractSocket::UnconnectedState) {
        if (closeDeadline.hasExpired()) {
            socket.abort();
            throw unreachablePrinter();
        }
        const std::chrono::milliseconds limit = remainingOf(closeDeadline);
        co_await progress.next(limit);
    }
}
