#include "reference_backend.h"

#include "backend_http_server.h"
#include "backend_request.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace {

bool isAdminPath(const QString &path)
{
    const QString prefix = QLatin1String(AdminEndpoints::kPrefix);
    return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

void send(QTcpSocket *socket, const BackendAnswer &answer)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QByteArray message = answer.toHttp();
    if (!answer.cutAfterBytes) {
        socket->write(message);
        return;
    }
    // The head announces the whole body; part of it goes out, then the connection closes
    // (once those bytes are written).
    socket->write(message.left(message.size() - answer.body.size() + *answer.cutAfterBytes));
    socket->disconnectFromHost();
}

} // namespace

ReferenceBackend::ReferenceBackend(RestaurantSeed seed, BackendOptions options, QObject *parent)
    : QObject(parent),
      m_state(std::move(seed), options),
      m_waiter(m_state),
      m_feed(m_state),
      m_admin(m_state),
      m_server(new BackendHttpServer([this](const QHttpServerRequest &request, QTcpSocket *socket) { serve(request, socket); },
                                     this))
{
    m_waiter.addRoutes(m_routes);
    m_feed.addRoutes(m_routes);
    m_admin.addRoutes(m_routes);
}

ReferenceBackend::~ReferenceBackend() = default;

bool ReferenceBackend::listen(quint16 port, const QHostAddress &address)
{
    if (!address.isLoopback()) {
        m_errorString = QStringLiteral("refused to listen on %1: only loopback addresses are allowed").arg(address.toString());
        return false;
    }
    if (m_port != 0) {
        m_errorString = QStringLiteral("already listening");
        return false;
    }
    auto *tcpServer = new QTcpServer(m_server);
    if (!tcpServer->listen(address, port)) {
        m_errorString = tcpServer->errorString();
        delete tcpServer;
        return false;
    }
    m_server->bind(tcpServer);
    m_port = tcpServer->serverPort();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString() + ']' : address.toString();
    m_state.setBaseUrl(QStringLiteral("http://%1:%2").arg(host).arg(m_port));
    return true;
}

void ReferenceBackend::serve(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    const BackendRequest request = BackendRequest::fromHttp(httpRequest);
    const bool admin = isAdminPath(request.path);
    if (admin && !request.remoteAddress.isLoopback()) {
        send(socket, BackendAnswer::error(403, QStringLiteral("Administration réservée à cette machine."), QStringLiteral("forbidden")));
        return;
    }
    // Like a real backend, the waiter interface takes bodies of a bounded size (the largest order
    // a terminal sends is a few kilobytes); the admin endpoints take release files.
    if (!admin && request.body.size() > kMaxBodyBytes) {
        const BackendAnswer refused = BackendAnswer::error(413, QStringLiteral("Requête trop volumineuse."),
                                                           QStringLiteral("body_too_large"));
        log(request.method, request.path, QString::number(refused.status));
        send(socket, refused);
        return;
    }
    // The admin endpoints never fail on purpose: they are how a test ends a fault.
    const std::optional<FaultMode> fault = admin ? std::nullopt : m_state.fault().take(request.path);
    if (!fault) {
        const BackendAnswer answer = m_routes.dispatch(request);
        log(request.method, request.path, QString::number(answer.status));
        send(socket, answer);
        return;
    }
    switch (fault->kind()) {
    case FaultMode::Kind::NoAnswer:
        // The connection stays open and silent until the client gives up.
        log(request.method, request.path, QStringLiteral("no answer"));
        return;
    case FaultMode::Kind::Slow: {
        // Carried out now, answered late: what a terminal meets when its time-out is shorter
        // than the backend's work (the order exists although the terminal saw no answer).
        const BackendAnswer answer = m_routes.dispatch(request);
        log(request.method, request.path, QString::number(answer.status) + QStringLiteral(" after %1 ms").arg(fault->delay().count()));
        const QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(fault->delay(), this, [target, answer]() {
            if (target)
                send(target, answer);
        });
        return;
    }
    default: {
        const BackendAnswer answer = fault->answer();
        log(request.method, request.path, QString::number(answer.status) + QStringLiteral(" (fault)"));
        send(socket, answer);
        return;
    }
    }
}

void ReferenceBackend::log(const QByteArray &method, const QString &path, const QString &outcome) const
{
    if (!m_state.options().logRequests)
        return;
    QTextStream(stderr) << method << ' ' << path << " -> " << outcome << Qt::endl;
}
