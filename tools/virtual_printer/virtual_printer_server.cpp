/*
 * A loopback TCP printer whose behaviour is set by a mode. acceptConnections() reads the optional
 * mode file, then for each new socket does one of four things: decodes it through decode() and
 * readFrom() (Qt socket, optional byte limit), hands it to keepOpen() (its own descriptor, held
 * after the client ends), stalls it, or closes it. Each decoded connection has a decoder, a mode
 * and possibly a read limit in hashes keyed by its socket, removed together in finishConnection().
 * consume() feeds bytes and answers status requests according to the connection's mode.
 * publishJobs() records, saves and emits finished jobs, or counts them as lost in paper-end and
 * cover-open modes.
 */
#include "virtual_printer_server.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// A KeepOpen connection, read through its own descriptor.
struct VirtualPrinterServer::KeptConnection
{
    // A duplicated descriptor owned by this struct and closed in its destructor.
    int descriptor = -1;
    EscPosDecoder decoder;
    // Calls readKept; it is disabled once the client has ended or the connection is dropped.
    std::unique_ptr<QSocketNotifier> readable;
    // Single-shot; started when the client ends, and dropping the connection when it fires.
    QTimer holdOpen;
    bool ended = false; // the client ended its side

    explicit KeptConnection(int codePage) : decoder(codePage) { }
    ~KeptConnection()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    // Copying would close the descriptor twice, so instances live only behind unique_ptr in
    // m_kept.
    KeptConnection(const KeptConnection &) = delete;
    KeptConnection &operator=(const KeptConnection &) = delete;
};

VirtualPrinterServer::VirtualPrinterServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &VirtualPrinterServer::acceptConnections);
}

VirtualPrinterServer::~VirtualPrinterServer()
{
    close();
}

bool VirtualPrinterServer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server.serverPort();
    // In refuse mode the port is bound once to learn its number and then closed, so clients are
    // refused.
    if (m_mode == Mode::Refuse)
        m_server.close();
    return true;
}

void VirtualPrinterServer::close()
{
    m_server.close();
    // Destroying the kept connections closes their descriptors and removes their notifiers.
    m_kept.clear();
    // std::exchange empties m_connections first; a null QPointer marks a socket that is already
    // gone.
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_connections, {})) {
        if (!socket)
            continue;
        // Detaching this object's slots before abort() keeps finishConnection from running for a
        // socket being discarded.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_decoders.clear();
    m_readLimits.clear();
    m_connectionModes.clear();
}

std::optional<VirtualPrinterServer::Mode> VirtualPrinterServer::modeNamed(const QString &name)
{
    static const QHash<QString, Mode> modes{
        {QStringLiteral("accept"), Mode::Accept},
        {QStringLiteral("refuse"), Mode::Refuse},
        {QStringLiteral("close"), Mode::CloseAtOnce},
        {QStringLiteral("stall"), Mode::Stall},
        {QStringLiteral("close-after"), Mode::CloseAfterBytes},
        {QStringLiteral("stall-drop"), Mode::StallThenDrop},
        {QStringLiteral("keep-open"), Mode::KeepOpen},
        {QStringLiteral("paper-end"), Mode::PaperEnd},
        {QStringLiteral("cover-open"), Mode::CoverOpen},
        {QStringLiteral("paper-near-end"), Mode::PaperNearEnd},
        {QStringLiteral("no-status"), Mode::NoStatus},
    };
    // Surrounding spaces and newlines are ignored, so a mode file ending in a newline still
    // matches.
    const auto found = modes.constFind(name.trimmed());
    if (found == modes.constEnd())
        return std::nullopt;
    return *found;
}

// Counts kept connections whose client has ended but which this side still holds open.
int VirtualPrinterServer::heldOpenCount() const
{
    return static_cast<int>(
        std::count_if(m_kept.cbegin(), m_kept.cend(), [](const auto &connection) { return connection->ended; }));
}

QByteArray VirtualPrinterServer::statusAnswer(Mode mode, int n)
{
    // Every status byte has bits 1 and 4 set. DLE EOT 1: bit 3 offline. DLE EOT 2: bit 2 cover
    // open, bit 5 stopped at paper end. DLE EOT 4: bits 2-3 paper near end, bits 5-6 paper end.
    constexpr char kFixed = 0x12;
    // The silent modes return no bytes, so the client's status request goes unanswered.
    switch (mode) {
    case Mode::NoStatus:
    case Mode::Refuse:
    case Mode::CloseAtOnce:
    case Mode::Stall:
    case Mode::StallThenDrop:
        return {};
    case Mode::PaperEnd:
        // Status types other than those listed get only the fixed byte.
        return QByteArray(1, n == 1 ? char(0x1a) : n == 2 ? char(0x32) : n == 4 ? char(0x7e) : kFixed);
    case Mode::CoverOpen:
        return QByteArray(1, n == 1 ? char(0x1a) : n == 2 ? char(0x16) : kFixed);
    case Mode::PaperNearEnd:
        return QByteArray(1, n == 4 ? char(0x1e) : kFixed);
    case Mode::Accept:
    case Mode::CloseAfterBytes:
    case Mode::KeepOpen:
        break;
    }
    return QByteArray(1, kFixed);
}

void VirtualPrinterServer::setMode(Mode mode)
{
    const Mode previous = std::exchange(m_mode, mode);
    // Entering refuse mode stops listening at once. Leaving it listens again only if a port was
    // bound before and nothing is listening.
    if (mode == Mode::Refuse) {
        m_server.close();
    } else if (previous == Mode::Refuse && m_port != 0 && !m_server.isListening()) {
        // The same port again: clients keep their configured address.
        m_server.listen(QHostAddress::LocalHost, m_port);
    }
}

void VirtualPrinterServer::setOutputDir(const QString &directory, int dotWidth)
{
    // An empty folder turns saving off; otherwise a new writer replaces the old one and numbers
    // again from the folder's contents.
    if (directory.isEmpty())
        m_writer.reset();
    else
        m_writer.emplace(directory, dotWidth);
}

void VirtualPrinterServer::acceptConnections()
{
    // The file is read once per newConnection signal, and its mode applies to every socket in that
    // batch. An unreadable file or an unknown name keeps the current mode.
    if (!m_modeFile.isEmpty()) {
        QFile file(m_modeFile);
        // A few bytes at most: the file names one mode.
        if (file.open(QIODevice::ReadOnly)) {
            const std::optional<Mode> named = modeNamed(QString::fromUtf8(file.read(64)));
            // Refuse is ignored here, so the file can never stop the server from listening.
            if (named && *named != Mode::Refuse)
                m_mode = *named;
        }
    }
    // nextPendingConnection returns null once the queue is empty, which ends the loop.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        // Entries for sockets already deleted have become null and are pruned before the new one
        // is added.
        m_connections.removeAll(nullptr);
        m_connections.append(socket);
        switch (m_mode) {
        case Mode::Accept:
        case Mode::PaperEnd:
        case Mode::CoverOpen:
        case Mode::PaperNearEnd:
        case Mode::NoStatus:
            decode(socket, -1);
            break;
        case Mode::KeepOpen:
            keepOpen(socket);
            break;
        case Mode::CloseAfterBytes:
            // A negative setting is taken as 0. A limit of 0 reads nothing and drops the
            // connection on the first readFrom.
            decode(socket, std::max<qint64>(m_closeAfterBytes, 0));
            break;
        case Mode::Stall:
        case Mode::StallThenDrop:
            // Reading nothing, with buffers as small as the system allows, lets the client's
            // writes back up quickly.
            socket->setReadBufferSize(1);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1);
            // The timer uses the socket as its context, so it is cancelled if the socket is
            // deleted first.
            if (m_mode == Mode::StallThenDrop)
                QTimer::singleShot(m_dropAfter, socket, [socket] { socket->abort(); });
            break;
        case Mode::CloseAtOnce:
        case Mode::Refuse: // accepted just before listening stopped
            socket->close();
            socket->deleteLater();
            break;
        }
    }
}

void VirtualPrinterServer::decode(QTcpSocket *socket, qint64 limit)
{
    // Each connection starts at the default code page, whatever ESC t earlier connections sent.
    m_decoders.insert(socket, EscPosDecoder(m_defaultCodePage));
    // The mode is stored per connection, so a later mode change does not alter answers on
    // connections already open.
    m_connectionModes.insert(socket, m_mode);
    if (limit >= 0) {
        // Qt reads no more than this from the kernel, so what follows stays unread there.
        m_readLimits.insert(socket, limit);
        // At least 1, because a read buffer size of 0 would mean unlimited in Qt.
        socket->setReadBufferSize(std::max<qint64>(limit, 1));
    }
    // Both lambdas capture the raw socket; readFrom returns early once the socket is no longer in
    // m_decoders.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finishConnection(socket); });
    // Bytes that came with the connection are read now, not on the next readyRead.
    readFrom(socket);
}

void VirtualPrinterServer::readFrom(QTcpSocket *socket)
{
    const auto decoder = m_decoders.find(socket);
    if (decoder == m_decoders.end() || !socket->isOpen())
        return; // a connection this side dropped has nothing more to read
    const auto limit = m_readLimits.find(socket);
    const Mode mode = m_connectionModes.value(socket, Mode::Accept);
    if (limit == m_readLimits.end()) {
        // Without a limit, everything buffered is read, and status answers are written back before
        // finished jobs are published.
        const QByteArray answers = consume(*decoder, socket->readAll(), mode);
        if (!answers.isEmpty())
            socket->write(answers);
        publish(socket);
        return;
    }
    // read() returns at most the remaining limit. With a limit of 64: 40 bytes arrive and leave
    // 24; then 50 more arrive, only 24 are taken, the limit reaches 0 and the connection is
    // aborted.
    const QByteArray taken = socket->read(*limit);
    *limit -= taken.size();
    const QByteArray answers = consume(*decoder, taken, mode);
    if (!answers.isEmpty())
        socket->write(answers);
    publish(socket);
    if (*limit > 0)
        return;
    // Read its share: drop the connection. The decoded part is printed as it stands.
    m_readLimits.erase(limit);
    socket->abort();
}

void VirtualPrinterServer::finishConnection(QTcpSocket *socket)
{
    // Whatever is still buffered is read before finishing, so the tail of the job is not lost.
    readFrom(socket);
    const auto decoder = m_decoders.find(socket);
    if (decoder != m_decoders.end()) {
        // finish() closes off a job that never ended, so publish() can emit it.
        decoder->finish();
        publish(socket);
        m_decoders.remove(socket);
    }
    m_readLimits.remove(socket);
    m_connectionModes.remove(socket);
    m_connections.removeAll(socket);
    // deleteLater, because this runs inside the socket's own disconnected signal.
    socket->deleteLater();
}

void VirtualPrinterServer::publish(QTcpSocket *socket)
{
    const auto decoder = m_decoders.find(socket);
    if (decoder == m_decoders.end())
        return;
    publishJobs(*decoder, m_connectionModes.value(socket, Mode::Accept));
}

QByteArray VirtualPrinterServer::consume(EscPosDecoder &decoder, QByteArrayView bytes, Mode mode)
{
    decoder.feed(bytes);
    QByteArray answers;
    // Every request is counted, including those in modes that answer nothing.
    for (const int n : decoder.takeStatusRequests()) {
        ++m_statusRequestCount;
        answers += statusAnswer(mode, n);
    }
    return answers;
}

void VirtualPrinterServer::publishJobs(EscPosDecoder &decoder, Mode mode)
{
    if (!decoder.hasJobs())
        return;
    const QList<PrintedJob> done = decoder.takeJobs();
    // Paper-end and cover-open decode the job but count it as lost instead of printing it.
    if (mode == Mode::PaperEnd || mode == Mode::CoverOpen) {
        m_lostJobCount += static_cast<int>(done.size());
        return;
    }
    for (const PrintedJob &job : done) {
        // Every printed job is kept in m_jobs. Saving is tried before jobPrinted is emitted, so
        // listeners get the save result first.
        m_jobs.append(job);
        if (m_writer) {
            if (const auto files = m_writer->write(job))
                emit jobSaved(files->image, files->transcript);
            else
                emit outputFailed(m_writer->errorString());
        }
        emit jobPrinted(job);
    }
}

void VirtualPrinterServer::keepOpen(QTcpSocket *socket)
{
    // A descriptor of its own, so that Qt's socket can go without closing the connection.
    const int descriptor = ::fcntl(static_cast<int>(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    // Qt's socket is discarded at once; from here on the connection exists only through the
    // duplicate.
    socket->abort();
    socket->deleteLater();
    // Removed from m_connections so that close() does not touch it again.
    m_connections.removeAll(socket);
    if (descriptor < 0)
        return;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(descriptor);
        return;
    }
    auto connection = std::make_unique<KeptConnection>(m_defaultCodePage);
    connection->descriptor = descriptor;
    connection->readable = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    // The raw pointer captured below stays valid while its unique_ptr is in m_kept; dropKept
    // disables both callbacks before the deferred delete.
    KeptConnection *kept = connection.get();
    connect(connection->readable.get(), &QSocketNotifier::activated, this, [this, kept] { readKept(kept); });
    connection->holdOpen.setSingleShot(true);
    connect(&connection->holdOpen, &QTimer::timeout, this, [this, kept] { dropKept(kept); });
    m_kept.push_back(std::move(connection));
    // Bytes that came with the connection are drained now.
    readKept(kept);
}

void VirtualPrinterServer::readKept(KeptConnection *connection)
{
    char buffer[16384];
    for (;;) {
        // recv on the non-blocking descriptor repeats until it would block, the peer ends or an
        // error occurs.
        const ssize_t count = ::recv(connection->descriptor, buffer, sizeof buffer, 0);
        if (count > 0) {
            const QByteArray answers = consume(connection->decoder, QByteArrayView(buffer, count), Mode::KeepOpen);
            if (!answers.isEmpty())
                ::send(connection->descriptor, answers.constData(), size_t(answers.size()), MSG_NOSIGNAL);
            publishJobs(connection->decoder, Mode::KeepOpen);
            continue;
        }
        // An interrupted call is simply retried.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The client ended its side (or the connection failed): the job is whole, but this
        // side stays open until its own time-out.
        connection->decoder.finish();
        publishJobs(connection->decoder, Mode::KeepOpen);
        connection->readable->setEnabled(false);
        connection->ended = true;
        // A count of 0 is an orderly end and is held for m_keepOpenFor; an error drops the
        // connection at once.
        if (count < 0) {
            dropKept(connection);
            return;
        }
        connection->holdOpen.start(m_keepOpenFor);
        return;
    }
}

void VirtualPrinterServer::dropKept(KeptConnection *connection)
{
    // A connection no longer in m_kept has already been dropped, and nothing happens.
    const auto found =
        std::find_if(m_kept.begin(), m_kept.end(), [connection](const auto &kept) { return kept.get() == connection; });
    if (found == m_kept.end())
        return;
    // Destroyed on the next turn: this may run inside one of its own signals.
    KeptConnection *released = found->release();
    m_kept.erase(found);
    // Disabled and stopped so that neither can call back in before the deferred delete.
    released->readable->setEnabled(false);
    released->holdOpen.stop();
    // The zero-time single shot runs after the current signal returns, with this server as its
    // context.
    QTimer::singleShot(0, this, [released] { delete released; });
}
