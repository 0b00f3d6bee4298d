#include "printing/printer_discovery.h"

#include "core/remaining_time.h"

#include "printing/network_interfaces.h"
#include "printing/printer_channel.h"
#include "printing/socket_progress.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSet>
#include <QStringList>
#include <QTcpSocket>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <vector>

namespace {

// A listing that fails leaves nothing to scan.
QList<NetworkInterfaceInfo> listedInterfaces(const NetworkInterfaces &interfaces)
{
    try {
        return interfaces.list();
    } catch (const std::exception &) {
        return {};
    }
}

// Every host x.y.z.1 to x.y.z.254 around each IPv4 address of the terminal, except the
// address itself, in listing order and each host once. The network mask plays no part: a
// larger network is scanned only around the terminal's own addresses, which keeps a scan to
// a few seconds. Loopback interfaces and link-local addresses lead to no printer.
QStringList scanCandidates(const QList<NetworkInterfaceInfo> &interfaces)
{
    static constexpr int firstHost = 1;
    static constexpr int lastHost = 254;
    QStringList candidates;
    QSet<QString> seen;
    for (const NetworkInterfaceInfo &info : interfaces) {
        if (info.isLoopback)
            continue;
        for (const QNetworkAddressEntry &entry : info.addresses) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QString text = ip.toString();
            const QStringList parts = text.split(QLatin1Char('.'));
            if (parts.size() != 4 || text.startsWith(QLatin1String("169.254.")) || text == QLatin1String("127.0.0.1"))
                continue;
            const QString prefix = parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char('.');
            const int ownHost = parts.at(3).toInt(); // 0 when it is not a number
            for (int n = firstHost; n <= lastHost; ++n) {
                const QString host = prefix + QString::number(n);
                if (n == ownHost || seen.contains(host))
                    continue;
                seen.insert(host);
                candidates.append(host);
            }
        }
    }
    return candidates;
}

// Entries that are not maps, and entries without an address, name no printer.
QList<DiscoveredPrinter> bluetoothEntries(const QVariant &answer)
{
    QList<DiscoveredPrinter> printers;
    const QVariantList entries = answer.toList(); // null: no printer
    for (const QVariant &entry : entries) {
        const int type = entry.typeId();
        if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash)
            continue;
        const QVariantMap fields = entry.toMap();
        const QString name = fields.value(QStringLiteral("name")).toString();
        const QString address = fields.value(QStringLiteral("address")).toString();
        if (address.isEmpty())
            continue;
        printers.append(DiscoveredPrinter::bluetooth(name, address));
    }
    return printers;
}

} // namespace

PrinterDiscovery::PrinterDiscovery(const NetworkInterfaces &interfaces, PrinterChannel &channel, quint16 probePort,
                                   std::chrono::milliseconds probeTimeout)
    : m_interfaces(interfaces), m_channel(channel), m_probePort(probePort), m_probeTimeout(probeTimeout)
{ }

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::discover()
{
    const ScanControl none;
    const QList<DiscoveredPrinter> printers = co_await discover(none);
    co_return printers;
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::discover(ScanControl control)
{
    QList<DiscoveredPrinter> printers;
    try {
        const QList<DiscoveredPrinter> paired = co_await pairedBluetoothPrinters();
        printers = paired;
    } catch (const std::exception &) {
        // Without Bluetooth the network printers are still worth listing.
    }
    const QList<DiscoveredPrinter> network = co_await _scanNetwork(std::move(control));
    printers.append(network);
    co_return printers;
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::bluetoothPrinters()
{
    try {
        const QString method = QStringLiteral("requestBluetoothPermission");
        const QVariantMap noArguments;
        // The answer does not matter: without permission the listing below finds nothing.
        co_await m_channel.invoke(method, noArguments);
        const QList<DiscoveredPrinter> paired = co_await pairedBluetoothPrinters();
        co_return paired;
    } catch (const std::exception &) { }
    co_return QList<DiscoveredPrinter>();
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::pairedBluetoothPrinters()
{
    const QString method = QStringLiteral("listBluetoothPrinters");
    const QVariantMap noArguments;
    const QVariant answer = co_await m_channel.invoke(method, noArguments);
    co_return bluetoothEntries(answer);
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::_scanNetwork(ScanControl control)
{
    const QList<NetworkInterfaceInfo> interfaces = listedInterfaces(m_interfaces);
    const QStringList candidates = scanCandidates(interfaces);
    const int total = static_cast<int>(candidates.size());
    QList<DiscoveredPrinter> found;
    if (control.progress)
        control.progress(0, total);
    // A batch runs all its probes at once and ends with its slowest one; this bounds the
    // number of open connections and the time an idle network takes.
    for (qsizetype start = 0; start < candidates.size(); start += probeBatchSize) {
        if (control.cancelled && control.cancelled())
            break;
        const QStringList batch = candidates.mid(start, probeBatchSize);
        std::vector<QCoro::Task<bool>> probes;
        probes.reserve(batch.size());
        for (const QString &host : batch)
            probes.push_back(_probe(host));
        for (qsizetype i = 0; i < batch.size(); ++i) {
            QCoro::Task<bool> &probe = probes[static_cast<std::size_t>(i)];
            const bool answered = co_await probe;
            if (answered)
                found.append(DiscoveredPrinter::network(batch.at(i), m_probePort));
        }
        if (control.progress)
            control.progress(static_cast<int>(start + batch.size()), total);
    }
    co_return found;
}

QCoro::Task<bool> PrinterDiscovery::_probe(QString host)
{
    QTcpSocket socket;
    // Printers sit on the local network; a system proxy would answer for them.
    socket.setProxy(QNetworkProxy::NoProxy);
    SocketProgress progress(&socket);

    // A refusal ends the wait at once; silence ends it at the deadline.
    socket.connectToHost(host, m_probePort);
    const QDeadlineTimer deadline(m_probeTimeout);
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired()) {
            socket.abort();
            co_return false;
        }
        const std::chrono::milliseconds limit = remainingOf(deadline);
        co_await progress.next(limit);
    }
    // Nothing is sent: a printer prints whatever arrives on this port.
    socket.abort();
    co_return true;
}
