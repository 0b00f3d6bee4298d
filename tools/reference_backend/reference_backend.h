#pragma once

#include "admin_endpoints.h"
#include "backend_options.h"
#include "backend_state.h"
#include "feed_endpoints.h"
#include "restaurant_seed.h"
#include "route_table.h"
#include "waiter_endpoints.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class BackendConnection;
class BackendHttpServer;

// The reference backend: the waiter interface, the release feed and the admin endpoints over
// HTTP on a loopback address, with all state in memory. A developer tool, never shipped.
class ReferenceBackend : public QObject
{
    Q_OBJECT
public:
    // Throws std::runtime_error when the seed's parts do not fit together.
    explicit ReferenceBackend(RestaurantSeed seed, BackendOptions options = {}, QObject *parent = nullptr);
    ~ReferenceBackend() override;

    // Listens on a loopback address (port 0 picks a free one). Any other address is refused
    // without binding: the backend holds credentials and admin switches, and must never be
    // reachable from the network. Returns false with errorString() on failure.
    [[nodiscard]] bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    [[nodiscard]] QString baseUrl() const { return m_state.baseUrl(); }
    [[nodiscard]] QString errorString() const { return m_errorString; }

    [[nodiscard]] BackendState &state() { return m_state; }
    // Connections being served now (at most BackendOptions::maxConnections).
    [[nodiscard]] int connectionCount() const;

    // The largest request body the waiter interface takes (413 beyond), and the one of the admin
    // endpoints, which take release files.
    static constexpr qint64 kMaxBodyBytes = 64 * 1024;
    static constexpr qint64 kMaxAdminBodyBytes = 128 * 1024 * 1024;

private:
    void serve(const BackendRequest &request, BackendConnection *connection);
    void log(const QByteArray &method, const QString &path, const QString &outcome) const;

    BackendState m_state;
    RouteTable m_routes;
    WaiterEndpoints m_waiter;
    FeedEndpoints m_feed;
    AdminEndpoints m_admin;
    BackendHttpServer *m_server = nullptr;
    quint16 m_port = 0;
    QString m_errorString;
};
