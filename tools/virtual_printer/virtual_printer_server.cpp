#include "virtual_printer_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

VirtualPrinterServer::VirtualPrinterServer(QObject *parent)
    : QObject(parent)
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
    if (m_mode == Mode::Refuse)
        m_server.close();
    return true;
}

void VirtualPrinterServer::close()
{
    m_server.close();
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_connections, {})) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_decoders.clear();
    m_readLimits.clear();
}

void VirtualPrinterServer::setMode(Mode mode)
{
    const Mode previous = std::exchange(m_mode, mode);
    if (mode == Mode::Refuse) {
        m_server.close();
    } else if (previous == Mode::Refuse && m_port != 0 && !m_server.isListening()) {
        // The same port again: clients keep their configured address.
        m_server.listen(QHostAddress::LocalHost, m_port);
    }
}

void VirtualPrinterServer::setOutputDir(const QString &directory, int dotWidth)
{
    if (directory.isEmpty())
        m_writer.reset();
    else
        m_writer.emplace(directory, dotWidth);
}

void VirtualPrinterServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        m_connections.removeAll(nullptr);
        m_connections.append(socket);
        switch (m_mode) {
        case Mode::Accept:
            decode(socket, -1);
            break;
        case Mode::CloseAfterBytes:
            decode(socket, std::max<qint64>(m_closeAfterBytes, 0));
            break;
        case Mode::Stall:
        case Mode::StallThenDrop:
            // Reading nothing, with buffers as small as the system allows, lets the client's
            // writes back up quickly.
            socket->setReadBufferSize(1);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1);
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
    m_decoders.insert(socket, EscPosDecoder(m_defaultCodePage));
    if (limit >= 0) {
        // Qt reads no more than this from the kernel, so what follows stays unread there.
        m_readLimits.insert(socket, limit);
        socket->setReadBufferSize(std::max<qint64>(limit, 1));
    }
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
    if (limit == m_readLimits.end()) {
        decoder->feed(socket->readAll());
        publish(socket);
        return;
    }
    const QByteArray taken = socket->read(*limit);
    *limit -= taken.size();
    decoder->feed(taken);
    publish(socket);
    if (*limit > 0)
        return;
    // Read its share: drop the connection. The decoded part is printed as it stands.
    m_readLimits.erase(limit);
    socket->abort();
}

void VirtualPrinterServer::finishConnection(QTcpSocket *socket)
{
    readFrom(socket);
    const auto decoder = m_decoders.find(socket);
    if (decoder != m_decoders.end()) {
        decoder->finish();
        publish(socket);
        m_decoders.remove(socket);
    }
    m_readLimits.remove(socket);
    m_connections.removeAll(socket);
    socket->deleteLater();
}

void VirtualPrinterServer::publish(QTcpSocket *socket)
{
    const auto decoder = m_decoders.find(socket);
    if (decoder == m_decoders.end() || !decoder->hasJobs())
        return;
    const QList<PrintedJob> done = decoder->takeJobs();
    for (const PrintedJob &job : done) {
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
