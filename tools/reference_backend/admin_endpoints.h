#pragma once

#include "backend_answer.h"
#include "backend_request.h"
#include "backend_state.h"
#include "route_table.h"

#include <QString>

// Endpoints under "/admin" for tests and demos (README.md lists them): confirm a pairing, add
// a kiosk order, switch the fault mode, reset to the seed, list the orders, publish a release,
// switch the download fault of release files.
class AdminEndpoints
{
public:
    explicit AdminEndpoints(BackendState &state) : m_state(state) { }

    void addRoutes(RouteTable &routes);

    static constexpr auto kPrefix = "/admin";

private:
    BackendAnswer pairings();
    BackendAnswer confirmPairing(const QString &code);
    BackendAnswer addKioskOrder(const BackendRequest &request);
    BackendAnswer fault();
    BackendAnswer setFault(const BackendRequest &request);
    BackendAnswer reset();
    BackendAnswer orders();
    BackendAnswer publishRelease(const BackendRequest &request);
    BackendAnswer downloadFault();
    BackendAnswer setDownloadFault(const BackendRequest &request);

    BackendState &m_state;
};
