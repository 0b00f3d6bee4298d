/*
 * Serves the admin paths by reading or changing the one BackendState the object holds by
 * reference, so that state must outlive it. addRoutes binds each method and path to a lambda
 * capturing `this`, and the methods build JSON answers. Each answer wraps its result under a named
 * key, while the fault endpoints answer with the fault's own JSON. Changes made here (a confirmed
 * pairing, a placed order, a fault mode, a reset) are what the regular endpoints then see.
 */
#include "admin_endpoints.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

void AdminEndpoints::addRoutes(RouteTable &routes)
{
    using Args = const QStringList &;
    // Each lambda captures `this`, so this object must outlive the route table.
    routes.add("GET", QStringLiteral("/admin/pairings"), [this](const BackendRequest &, Args) { return pairings(); });
    // The `<code>` segment of the path arrives as the first element of the argument list.
    routes.add("POST", QStringLiteral("/admin/pairings/<code>/confirm"),
               [this](const BackendRequest &, Args a) { return confirmPairing(a.at(0)); });
    routes.add("POST", QStringLiteral("/admin/kiosk-orders"),
               [this](const BackendRequest &r, Args) { return addKioskOrder(r); });
    routes.add("GET", QStringLiteral("/admin/fault"), [this](const BackendRequest &, Args) { return fault(); });
    routes.add("PUT", QStringLiteral("/admin/fault"), [this](const BackendRequest &r, Args) { return setFault(r); });
    routes.add("POST", QStringLiteral("/admin/reset"), [this](const BackendRequest &, Args) { return reset(); });
    routes.add("GET", QStringLiteral("/admin/orders"), [this](const BackendRequest &, Args) { return orders(); });
    routes.add("POST", QStringLiteral("/admin/releases"),
               [this](const BackendRequest &r, Args) { return publishRelease(r); });
    routes.add("GET", QStringLiteral("/admin/releases/fault"),
               [this](const BackendRequest &, Args) { return downloadFault(); });
    routes.add("PUT", QStringLiteral("/admin/releases/fault"),
               [this](const BackendRequest &r, Args) { return setDownloadFault(r); });
}

BackendAnswer AdminEndpoints::pairings()
{
    QJsonArray list;
    for (const PairingRegistry::Pairing &pairing : m_state.pairings().pairings())
        list.append(pairing.toJson());
    return BackendAnswer::json(200, QJsonObject{{QStringLiteral("pairings"), list}});
}

BackendAnswer AdminEndpoints::confirmPairing(const QString &code)
{
    const PairingRegistry::Pairing pairing = m_state.pairings().confirm(code);
    return BackendAnswer::json(200, QJsonObject{{QStringLiteral("pairing"), pairing.toJson()}});
}

BackendAnswer AdminEndpoints::addKioskOrder(const BackendRequest &request)
{
    // The draft is built from the request body and stamped with the current UTC time, then placed.
    // The answer is 201 with the order as place() returned it.
    const BackendOrder order = m_state.place(m_state.kioskDraft(request.jsonBody(), QDateTime::currentDateTimeUtc()));
    return BackendAnswer::json(201, QJsonObject{{QStringLiteral("order"), order.toJson()}});
}

BackendAnswer AdminEndpoints::fault()
{
    return BackendAnswer::json(200, m_state.fault().toJson());
}

BackendAnswer AdminEndpoints::setFault(const BackendRequest &request)
{
    // The whole fault mode is replaced. The configured slow delay is passed to FaultMode::fromJson
    // along with the body, and the answer reads the stored mode back.
    m_state.fault() = FaultMode::fromJson(request.jsonBody(), m_state.options().slowDelay);
    return BackendAnswer::json(200, m_state.fault().toJson());
}

BackendAnswer AdminEndpoints::reset()
{
    // Puts the state back to its seed and confirms with a fixed message.
    m_state.reset();
    return BackendAnswer::json(
        200, QJsonObject{{QStringLiteral("message"), QStringLiteral("Données de démonstration rechargées.")}});
}

BackendAnswer AdminEndpoints::orders()
{
    // Taken by reference, so the order list and the counts come from the same book.
    const OrderBook &book = m_state.orders();
    QJsonArray list;
    for (const BackendOrder &order : book.all())
        list.append(order.toJson());
    QJsonObject counts;
    const QHash<QString, int> perUuid = book.clientUuidCounts();
    // Copies the per-UUID counts from the hash into a JSON object, one key per client UUID.
    for (auto it = perUuid.cbegin(); it != perUuid.cend(); ++it)
        counts.insert(it.key(), it.value());
    return BackendAnswer::json(200,
                               QJsonObject{
                                   {QStringLiteral("orders"), list},
                                   {QStringLiteral("count"), list.size()},
                                   {QStringLiteral("client_uuid_counts"), counts},
                                   {QStringLiteral("label_requests"), book.labelRequests()},
                               });
}

BackendAnswer AdminEndpoints::publishRelease(const BackendRequest &request)
{
    // The release is published from the raw query and body together with the server's base URL.
    // The answer is 201 with what publish() returned.
    const QJsonObject release = m_state.releases().publish(request.query, request.body, m_state.baseUrl());
    return BackendAnswer::json(201, QJsonObject{{QStringLiteral("release"), release}});
}

BackendAnswer AdminEndpoints::downloadFault()
{
    return BackendAnswer::json(200, m_state.releases().downloadFault().toJson());
}

BackendAnswer AdminEndpoints::setDownloadFault(const BackendRequest &request)
{
    // Like setFault, it echoes the fault now stored rather than the request.
    m_state.releases().setDownloadFault(ReleaseFeed::DownloadFault::fromJson(request.jsonBody()));
    return BackendAnswer::json(200, m_state.releases().downloadFault().toJson());
}
