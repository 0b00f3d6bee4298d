#include "printing/printer_transport.h"

#include "core/remaining_time.h"

#include "printing/printer_channel.h"
#include "printing/printer_conditions.h"
#include "printing/socket_progress.h"
#include "printing/spooler.h"
#include "printing/tcp_delivery.h"
#include "printing/windows_printer.h"

#include <QDeadlineTimer>
#include <QJsonValue>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <optional>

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

// Closes a native socket handle when it goes.
class OwnedSocket
{
public:
    explicit OwnedSocket(TcpDelivery::Handle handle) : m_handle(handle) { }
    ~OwnedSocket() { TcpDelivery::close(m_handle); }
    OwnedSocket(const OwnedSocket &) = delete;
    OwnedSocket &operator=(const OwnedSocket &) = delete;

private:
    TcpDelivery::Handle m_handle;
};

// How often the count of unacknowledged bytes is looked at while some are left.
constexpr std::chrono::milliseconds kAcknowledgementPollInterval(10);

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
    address.name = textOf(printer, "name");
    return address;
}

bool PrinterAddress::operator==(const PrinterAddress &other) const
{
    return connection == other.connection && host == other.host && port == other.port
        && bluetoothAddress == other.bluetoothAddress && usbDevice == other.usbDevice
        && windowsPrinter == other.windowsPrinter;
}

QString PrinterAddress::printerKey() const
{
    const QString name = windowsPrinter.trimmed();
    const QString path = connection.trimmed();
    if (!name.isEmpty() || path == QLatin1String("windows"))
        return QStringLiteral("windows:") + name;
    if (path == QLatin1String("usb"))
        return usbDevice ? QStringLiteral("usb:%1").arg(usbDevice->deviceId) : QStringLiteral("usb:");
    if (path == QLatin1String("bluetooth"))
        return QStringLiteral("bluetooth:") + bluetoothAddress.trimmed().toUpper();
    return QStringLiteral("network:%1:%2").arg(host.trimmed().toLower()).arg(port);
}

PrinterTransport::PrinterTransport(Spooler *spooler, PrinterChannel *channel, std::chrono::milliseconds connectTimeout,
                                   std::chrono::milliseconds writeTimeout, std::chrono::milliseconds channelTimeout)
    : m_spooler(spooler != nullptr ? spooler : &Spooler::platform()),
      m_channel(channel != nullptr ? channel : &PrinterChannel::platform()),
      m_connectTimeout(connectTimeout),
      m_writeTimeout(writeTimeout),
      m_channelTimeout(channelTimeout)
{ }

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

    if (address.host.trimmed().isEmpty())
        throw PrinterTransportException(QStringLiteral("Adresse de l\u2019imprimante manquante."));
    co_await sendOverTcp(address, bytes);
}

QStringList PrinterTransport::connections() const
{
    const QStringList native = m_channel->connections();
    QStringList reached{QStringLiteral("network")};
    for (const QString &kind : {QStringLiteral("bluetooth"), QStringLiteral("usb")}) {
        if (native.contains(kind))
            reached.append(kind);
    }
    // The system's installed printers (the spooler; CUPS outside Windows).
    reached.append(QStringLiteral("windows"));
    return reached;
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
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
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

QCoro::Task<> PrinterTransport::printThroughChannel(QString method, QVariantMap arguments, QString fallbackMessage)
{
    // The call runs on by itself: there is no cancelling it, only no longer waiting for it.
    WakeUp wakeUp;
    const auto call = std::make_shared<ChannelCall>();
    call->wakeUp = &wakeUp;
    runChannelCall(m_channel, method, arguments, call);
    const QDeadlineTimer deadline(m_channelTimeout);
    while (!call->done) {
        if (deadline.hasExpired())
            throw PrinterTransportException(fallbackMessage); // the native side never answered
        const std::chrono::milliseconds limit = remainingOf(deadline);
        co_await wakeUp.next(limit);
    }

    // Only the native side's own errors become transport messages; anything else (such as
    // a missing native handler) tells a different story and passes unchanged.
    if (call->failure) {
        try {
            std::rethrow_exception(call->failure);
        } catch (const PlatformChannelException &error) {
            throw PrinterTransportException(error.message().value_or(fallbackMessage));
        }
    }
}

QCoro::Task<> PrinterTransport::runChannelCall(PrinterChannel *channel, QString method, QVariantMap arguments,
                                               std::shared_ptr<ChannelCall> call)
{
    try {
        co_await channel->invoke(method, arguments);
    } catch (...) {
        call->failure = std::current_exception();
    }
    call->done = true;
    if (call->wakeUp)
        call->wakeUp->wake();
}

QCoro::Task<> PrinterTransport::sendOverTcp(PrinterAddress address, QByteArray bytes)
{
    const QString host = address.host.trimmed();
    const int port = address.port;
    if (port < 1 || port > 65535)
        throw unreachablePrinter();

    QTcpSocket socket;
    // Printers sit on the local network; a proxy set for the rest of the system would only
    // get in the way of raw printing.
    socket.setProxy(QNetworkProxy::NoProxy);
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

    // Every byte written on the connection, the status request included.
    qint64 handedOver = 0;
    // A printer that says it cannot print does not get the job: its bytes would wait in a
    // stopped printer's buffer while everyone thinks the ticket printed.
    if (m_statusTimeout.count() > 0) {
        handedOver += PrinterStatus::request().size();
        const PrinterCondition condition = co_await askStatus(socket, progress);
        PrinterConditions::instance().report(address.printerKey(), address.name, condition);
        if (!PrinterStatus::printable(condition)) {
            socket.abort();
            throw PrinterTransportException(PrinterStatus::failureMessage(condition));
        }
    }

    // A printer busy printing takes bytes slowly, so the time-out runs again whenever it
    // took some; one that takes nothing for that long is stuck.
    if (socket.state() != QAbstractSocket::ConnectedState || socket.write(bytes) != bytes.size()) {
        socket.abort();
        throw unreachablePrinter();
    }
    handedOver += bytes.size();
    // Hands what the kernel takes now over at once, instead of on the next pass of the event
    // loop; a small ticket needs no wait at all.
    socket.flush();
    QDeadlineTimer idleDeadline(m_writeTimeout);
    qint64 waiting = socket.bytesToWrite();
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QAbstractSocket::ConnectedState || idleDeadline.hasExpired()) {
            socket.abort();
            throw unreachablePrinter();
        }
        const std::chrono::milliseconds limit = remainingOf(idleDeadline);
        co_await progress.next(limit);
        socket.readAll(); // whatever the printer says now is dropped
        if (socket.bytesToWrite() < waiting) {
            waiting = socket.bytesToWrite();
            idleDeadline.setRemainingTime(m_writeTimeout);
        }
    }

    // The kernel has every byte; the printer has them once it acknowledged them all and the
    // end of the job (replies are read only to be dropped).
    co_await confirmDelivery(socket, handedOver);
}

QCoro::Task<PrinterCondition> PrinterTransport::askStatus(QTcpSocket &socket, SocketProgress &progress)
{
    const QByteArray request = PrinterStatus::request();
    if (socket.write(request) != request.size())
        co_return PrinterCondition::Unknown;
    socket.flush();
    // Read up to one byte more than an answer holds, so that an answer too long shows as such.
    constexpr qsizetype kMost = PrinterStatus::kAnswerLength + 1;
    QByteArray answer;
    const QDeadlineTimer deadline(m_statusTimeout);
    for (;;) {
        answer += socket.read(kMost - answer.size());
        // A whole answer ends the wait; bytes that came with it are already here.
        if (answer.size() >= PrinterStatus::kAnswerLength) {
            answer += socket.read(kMost - answer.size());
            break;
        }
        if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            break;
        const std::chrono::milliseconds limit = remainingOf(deadline);
        co_await progress.next(limit);
    }
    // What comes later (a late or long answer) is read and dropped with the printer's other
    // replies.
    co_return PrinterStatus::read(answer);
}

QCoro::Task<> PrinterTransport::confirmDelivery(QTcpSocket &socket, qint64 total)
{
    // A handle of our own, so Qt's socket stops reading: Qt takes a reset for an orderly
    // close, and the difference is the one that matters here.
    const TcpDelivery::Handle handle = TcpDelivery::duplicate(socket.socketDescriptor());
    const bool stillConnected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    if (handle == TcpDelivery::kInvalidHandle || !stillConnected) {
        TcpDelivery::close(handle);
        throw unreachablePrinter();
    }
    const OwnedSocket closeAtEnd(handle);

    // The printer's answers and its close wake the wait; the count of unacknowledged bytes has
    // no signal, so it is looked at every poll interval while some are left.
    WakeUp wakeUp;
    QSocketNotifier readable(static_cast<qintptr>(handle), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &wakeUp, &WakeUp::wake);

    // The end of the job goes right behind its bytes (the system sends them first), so the
    // printer can close as soon as it has read everything.
    if (!TcpDelivery::endSending(handle))
        throw unreachablePrinter();
    const auto handedOver = static_cast<unsigned long long>(total);
    QDeadlineTimer idleDeadline(m_writeTimeout);
    // Runs once everything is acknowledged: the printer has the whole job, and only a reset
    // in this short moment still says it lost it.
    std::optional<QDeadlineTimer> grace;
    long long lastUnacknowledged = -1;
    for (;;) {
        const TcpDelivery::Peer peer = TcpDelivery::readPeer(handle);
        if (peer == TcpDelivery::Peer::Failed)
            throw unreachablePrinter(); // reset: what it had not read is lost
        const long long unacknowledged = TcpDelivery::unacknowledgedBytes(handle, handedOver);
        if (peer == TcpDelivery::Peer::Closed) {
            // Closed in order after acknowledging everything: it read the whole job. Where
            // the system cannot count, the orderly close after the end of the job says it.
            if (unacknowledged > 0)
                throw unreachablePrinter(); // closed before taking everything
            if (!grace && m_onAcknowledged)
                m_onAcknowledged();
            co_return;
        }
        if (unacknowledged == 0 && !grace) {
            grace.emplace(m_closeGrace);
            if (m_onAcknowledged)
                m_onAcknowledged();
        }
        if (grace && grace->hasExpired())
            co_return; // acknowledged whole and still connected: a printer that keeps it open
        // A printer that takes bytes, however slowly, is not stuck.
        if (unacknowledged >= 0 && (lastUnacknowledged < 0 || unacknowledged < lastUnacknowledged))
            idleDeadline.setRemainingTime(m_writeTimeout);
        lastUnacknowledged = unacknowledged;
        if (!grace && idleDeadline.hasExpired())
            throw unreachablePrinter();
        std::chrono::milliseconds limit = remainingOf(grace ? *grace : idleDeadline);
        if (unacknowledged > 0)
            limit = std::min(limit, kAcknowledgementPollInterval);
        co_await wakeUp.next(limit);
    }
}
