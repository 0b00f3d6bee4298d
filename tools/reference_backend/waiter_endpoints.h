#pragma once

#include "backend_answer.h"
#include "backend_request.h"
#include "backend_state.h"
#include "route_table.h"
#include "staff_member.h"

#include <QJsonObject>
#include <QString>

// The waiter interface under "/api/v1/waiter", as the terminal uses it. Pairing needs no
// credential, "/login" the terminal token, everything else a staff member's API token, each as
// "Authorization: Bearer <token>".
class WaiterEndpoints
{
public:
    explicit WaiterEndpoints(BackendState &state) : m_state(state) { }

    void addRoutes(RouteTable &routes);

    static constexpr auto kPrefix = "/api/v1/waiter";

private:
    BackendAnswer pairStart(const BackendRequest &request);
    BackendAnswer pairStatus(const QString &uuid);
    BackendAnswer pairClaim(const QString &uuid);
    BackendAnswer login(const BackendRequest &request);
    BackendAnswer logout(const BackendRequest &request);
    BackendAnswer closeSession(const BackendRequest &request);
    BackendAnswer bootstrap(const BackendRequest &request);
    BackendAnswer tables(const BackendRequest &request);
    BackendAnswer orders(const BackendRequest &request);
    BackendAnswer kioskOrders(const BackendRequest &request);
    BackendAnswer createOrder(const BackendRequest &request);
    BackendAnswer payOrder(const BackendRequest &request, const QString &orderId);
    BackendAnswer confirmKioskOrder(const BackendRequest &request, const QString &orderId);
    BackendAnswer printLabels(const BackendRequest &request, const QString &orderId);
    BackendAnswer updateSettings(const BackendRequest &request);

    // The staff member whose API token the request carries; 401 "session_closed" for a token of
    // a closed work session, 401 "unauthenticated" for a missing or unknown one.
    [[nodiscard]] StaffMember signedIn(const BackendRequest &request) const;

    BackendState &m_state;
};
