#include "reference_backend.h"

#include "backend_connection.h"
#include "backend_http_server.h"
#include "backend_request.h"

#include <QPointer>
#include <QTextStream>
#include <QTimer>

namespace {

bool isAdminPath(const QString &path)
{
    const QString prefix = QLatin1String(AdminEndpoints::kPrefix);
    return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

HttpLimits httpLimits(const BackendOptions &options)
{
    HttpLimits limits;
    // Like a real backend, the waiter interface takes bodies of a bounded size (the largest order
    // a terminal sends is a few kilobytes); the admin endpoints take release files.
    limits.maxBodyBytes = [](const QString &path) {
        return isAdminPath(path) ? ReferenceBackend::kMaxAdminBodyBytes : ReferenceBackend::kMaxBodyBytes;
    };
    limits.requestTimeout = options.requestTimeout;
    limits.maxConnections = options.maxConnections;
    return limits;
}

} // namespace

ReferenceBackend::ReferenceBackend(RestaurantSeed seed, BackendOptions options, QObject *parent)
    : QObject(parent),
      m_state(std::move(seed), options),
      m_waiter(m_state),
      m_feed(m_state),
      m_admin(m_state),
      m_server(new BackendHttpServer(
          httpLimits(options),
          [this](const BackendRequest &request, BackendConnection *connection) { serve(request, connection); }, this))
{
    m_waiter.addRoutes(m_routes);
    m_feed.addRoutes(m_routes);
    m_admin.addRoutes(m_routes);
    connect(m_server, &BackendHttpServer::refused, this,
            [this](const QByteArray &method, const QString &path, int status) {
                log(method, path, QString::number(status));
            });
}

ReferenceBackend::~ReferenceBackend()
{
    // Connections go before the state their requests reach.
    delete m_server;
}

int ReferenceBackend::connectionCount() const
{
    return m_server->connectionCount();
}

bool ReferenceBackend::listen(quint16 port, const QHostAddress &address)
{
    if (!address.isLoopback()) {
        m_errorString =
            QStringLiteral("refused to listen on %1: only loopback addresses are allowed").arg(address.toString());
        return false;
    }
    if (m_port != 0) {
        m_errorString = QStringLiteral("already listening");
        return false;
    }
    if (!m_server->listen(address, port)) {
        m_errorString = m_server->errorString();
        return false;
    }
    m_port = m_server->serverPort();
    const QString host =
        address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString() + ']' : address.toString();
    m_state.setBaseUrl(QStringLiteral("http://%1:%2").arg(host).arg(m_port));
    return true;
}

void ReferenceBackend::serve(const BackendRequest &request, BackendConnection *connection)
{
    const bool admin = isAdminPath(request.path);
    if (admin && !request.remoteAddress.isLoopback()) {
        connection->answer(BackendAnswer::error(403, QStringLiteral("Administration réservée à cette machine."),
                                                QStringLiteral("forbidden")));
        return;
    }
    // The admin endpoints never fail on purpose: they are how a test ends a fault.
    const std::optional<FaultMode> fault = admin ? std::nullopt : m_state.fault().take(request.path);
    if (!fault) {
        const BackendAnswer answer = m_routes.dispatch(request);
        log(request.method, request.path, QString::number(answer.status));
        connection->answer(answer);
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
        log(request.method, request.path,
            QString::number(answer.status) + QStringLiteral(" after %1 ms").arg(fault->delay().count()));
        const QPointer<BackendConnection> target(connection);
        QTimer::singleShot(fault->delay(), this, [target, answer]() {
            if (target)
                target->answer(answer);
        });
        return;
    }
    default: {
        const BackendAnswer answer = fault->answer();
        log(request.method, request.path, QString::number(answer.status) + QStringLiteral(" (fault)"));
        connection->answer(answer);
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
