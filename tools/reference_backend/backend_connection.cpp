#include "backend_connection.h"

#include <QTcpSocket>

BackendConnection::BackendConnection(QTcpSocket *socket, HttpLimits limits, QObject *parent)
    : QObject(parent), m_socket(socket), m_timeout(limits.requestTimeout), m_reader(std::move(limits))
{
    m_socket->setParent(this);
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &BackendConnection::onDeadline);
    connect(m_socket, &QTcpSocket::readyRead, this, &BackendConnection::readRequests);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &BackendConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &BackendConnection::onDisconnected);
    m_deadline.start(m_timeout);
    // What arrived while the connection waited for its turn gives no new readyRead.
    QMetaObject::invokeMethod(this, &BackendConnection::readRequests, Qt::QueuedConnection);
}

void BackendConnection::answer(const BackendAnswer &answer)
{
    if (m_state != State::Answering)
        return;
    const QByteArray message = answer.toHttp();
    if (answer.cutAfterBytes) {
        // The head announces the whole body; part of it goes out, then the connection closes.
        m_socket->write(message.left(message.size() - answer.body.size() + *answer.cutAfterBytes));
        hangUp();
        return;
    }
    m_socket->write(message);
    m_state = State::Flushing;
    onBytesWritten();
}

void BackendConnection::readRequests()
{
    if (m_state == State::Draining) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // While a request waits for its answer, what follows stays unread: the socket's bounded
    // buffer fills, then the kernel's, and the client is held back.
    if (m_state != State::Reading)
        return;
    const HttpRequestReader::Progress progress = m_reader.readFrom(*m_socket);
    if (m_reader.takeContinue())
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    if (progress == HttpRequestReader::Progress::Incomplete)
        return;
    if (progress == HttpRequestReader::Progress::Refused) {
        writeRefusal(m_reader.refusal(), m_reader.request());
        m_state = State::Draining;
        m_deadline.start(m_timeout);
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    m_state = State::Answering;
    m_deadline.stop();
    BackendRequest request = m_reader.takeRequest();
    request.remoteAddress = m_socket->peerAddress();
    emit requestReceived(request);
}

void BackendConnection::onBytesWritten()
{
    if (m_state != State::Flushing)
        return;
    // The bound applies to the answer's progress, not to its whole transfer.
    m_deadline.start(m_timeout);
    if (m_socket->bytesToWrite() > 0)
        return;
    // The client has its answer: the time for its next request starts now.
    m_state = State::Reading;
    QMetaObject::invokeMethod(this, &BackendConnection::readRequests, Qt::QueuedConnection);
}

void BackendConnection::onDeadline()
{
    switch (m_state) {
    case State::Reading:
        // An idle connection just closes: an unasked-for answer could be taken for the answer
        // of a request the client sends at that very moment.
        if (m_reader.started()) {
            writeRefusal(BackendRefusal(408, QStringLiteral("Requête incomplète dans le délai imparti."),
                                        QStringLiteral("request_timeout")),
                         m_reader.request());
        }
        hangUp();
        return;
    case State::Draining:
        hangUp();
        return;
    case State::Flushing:
    case State::Closing:
        // The client stopped taking what it is sent.
        m_socket->abort();
        return;
    case State::Answering:
    case State::Closed:
        return;
    }
}

void BackendConnection::onDisconnected()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_deadline.stop();
    emit finished();
}

void BackendConnection::writeRefusal(const BackendRefusal &refusal, const BackendRequest &request)
{
    BackendAnswer answer = BackendAnswer::refusal(refusal);
    answer.headers.append({QByteArray("Connection"), QByteArray("close")});
    m_socket->write(answer.toHttp());
    emit refused(request.method, request.path, refusal.status());
}

void BackendConnection::hangUp()
{
    // Set first: the socket may report the disconnection before disconnectFromHost() returns.
    m_state = State::Closing;
    m_deadline.start(m_timeout);
    m_socket->disconnectFromHost();
}
