/*
 * A loopback HTTP/1.1 server for tests. Each accepted connection buffers its bytes until a whole
 * request has arrived, records it, and answers once with an Answer taken from the responder, else
 * the queue, else the default. An answer can be a full reply, headers with half the body, nothing
 * at all, or an immediate close, optionally after a delay. Each connection serves one request and
 * is then closed or left open, as the answer's kind decides.
 */
#include "http_recorder_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray head(const HttpRecorderServer::Answer &answer)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        text += "Content-Type: " + answer.contentType + "\r\n";
    // Content-Length is always the full body size, even for SlowAnswer, which sends only half, so
    // the client keeps waiting for the rest.
    text += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        text += name + ": " + value + "\r\n";
    text += "Connection: close\r\n\r\n";
    return text;
}

} // namespace

std::optional<QByteArray> HttpRecorderServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

HttpRecorderServer::Answer HttpRecorderServer::Answer::json(int status, QByteArray body)
{
    return text(status, std::move(body), "application/json");
}

HttpRecorderServer::Answer HttpRecorderServer::Answer::text(int status, QByteArray body, QByteArray contentType)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(contentType);
    return answer;
}

HttpRecorderServer::Answer HttpRecorderServer::Answer::redirect(int status, QByteArray location)
{
    // A redirect has an empty body and no content type, so its head carries only Content-Length:
    // 0, the Location and the close.
    Answer answer = text(status, QByteArray(), QByteArray());
    answer.headers.append({"Location", std::move(location)});
    return answer;
}

HttpRecorderServer::Answer HttpRecorderServer::Answer::noAnswer()
{
    Answer answer;
    answer.kind = Kind::NoAnswer;
    return answer;
}

HttpRecorderServer::Answer HttpRecorderServer::Answer::slowAnswer()
{
    // The body is a complete JSON text, so the half that is sent stops inside it and cannot be
    // parsed.
    Answer answer = json(200, R"({"orders":[],"padding":"the second half never comes"})");
    answer.kind = Kind::SlowAnswer;
    return answer;
}

HttpRecorderServer::Answer HttpRecorderServer::Answer::closeAtOnce()
{
    Answer answer;
    answer.kind = Kind::CloseAtOnce;
    return answer;
}

HttpRecorderServer::Answer HttpRecorderServer::Answer::delayedBy(std::chrono::milliseconds pause) const
{
    Answer answer = *this;
    answer.delay = pause;
    return answer;
}

HttpRecorderServer::HttpRecorderServer(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system pick a free loopback port; a failure throws, so a constructed server
    // is always listening.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("HttpRecorderServer: cannot listen on 127.0.0.1: "
                                 + m_server.errorString().toStdString());
    connect(&m_server, &QTcpServer::newConnection, this, &HttpRecorderServer::accept);
}

HttpRecorderServer::~HttpRecorderServer()
{
    // Silence open connections first so that nothing reaches this object while it is torn down.
    const auto sockets = m_server.findChildren<QTcpSocket *>();
    // Accepted sockets are children of the server, so this finds every open connection; deleting
    // them here also drops any delayed answer, whose timer uses the socket as its context.
    for (QTcpSocket *socket : sockets) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
    m_server.close();
}

QString HttpRecorderServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

const HttpRecorderServer::Request &HttpRecorderServer::lastRequest() const
{
    if (m_requests.isEmpty())
        throw std::logic_error("HttpRecorderServer: no request was received");
    return m_requests.constLast();
}

quint16 HttpRecorderServer::unusedPort()
{
    // The probe port was free when it was bound and is released before returning, so nothing here
    // listens on it afterwards.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("HttpRecorderServer: cannot bind a loopback port");
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void HttpRecorderServer::accept()
{
    // One newConnection signal can stand for several connections, so every pending one is taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The buffer is shared with the lambda, so each connection keeps its own bytes across
        // readyRead calls for as long as the connection lives.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { read(socket, *buffer); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpRecorderServer::read(QTcpSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    // Each call parses the whole buffer again from its start, so a request split over several
    // reads is handled once it is complete.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    Request request;
    // Lines are split on newline characters and trimmed, which removes the carriage return of each
    // CRLF. Example: 'POST /orders?scope=open HTTP/1.1' gives method POST, path /orders and query
    // scope=open.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype queryStart = target.indexOf('?');
    request.path = QString::fromUtf8(queryStart < 0 ? target : target.left(queryStart));
    if (queryStart >= 0)
        request.query = QUrlQuery(QString::fromUtf8(target.mid(queryStart + 1)));
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    // Example: a head ending at 100 with Content-Length 20 needs at least 124 buffered bytes;
    // without that header the body is taken as empty.
    if (buffer.size() < bodyStart + contentLength)
        return; // the rest of the body is still on its way
    request.body = buffer.mid(bodyStart, contentLength);
    buffer.clear();
    // One request per connection: later bytes on it are not read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    // The answer is chosen before the request is recorded, so a responder does not find the
    // current request in m_requests, while requestReceived handlers do.
    const Answer scripted = nextAnswer(request);
    m_requests.append(request);
    emit requestReceived();
    // NoAnswer sends nothing, so its delay is ignored; the timer uses the socket as its context,
    // so a socket destroyed before the timer fires gets no answer.
    if (scripted.delay.count() > 0 && scripted.kind != Answer::Kind::NoAnswer)
        QTimer::singleShot(scripted.delay, socket, [this, socket, scripted] { answer(socket, scripted); });
    else
        answer(socket, scripted);
}

void HttpRecorderServer::answer(QTcpSocket *socket, const Answer &answer)
{
    switch (answer.kind) {
    case Answer::Kind::Reply:
        socket->write(head(answer) + answer.body);
        socket->disconnectFromHost(); // sends what is buffered, then closes
        break;
    case Answer::Kind::SlowAnswer:
        // The connection stays open with only half the body sent, so the client is left waiting
        // for the rest.
        socket->write(head(answer) + answer.body.left(answer.body.size() / 2));
        break;
    case Answer::Kind::NoAnswer:
        break;
    case Answer::Kind::CloseAtOnce:
        socket->disconnectFromHost();
        break;
    }
}

HttpRecorderServer::Answer HttpRecorderServer::nextAnswer(const Request &request)
{
    // A responder overrides the queue without consuming it; queued answers are used in order, and
    // the default serves once the queue is empty.
    if (m_responder)
        return m_responder(request);
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    return m_defaultAnswer;
}
