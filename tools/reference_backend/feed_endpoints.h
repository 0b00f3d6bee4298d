#pragma once

#include "backend_answer.h"
#include "backend_request.h"
#include "backend_state.h"
#include "route_table.h"

#include <QString>

// The release feed under "/api/v1/apps/<application>/<platform>": "/update" (the newest
// release, 404 when none), "/releases" ({"releases": [...]}, newest first) and the release
// files themselves, with byte ranges so that interrupted downloads resume. No credential.
class FeedEndpoints
{
public:
    explicit FeedEndpoints(BackendState &state) : m_state(state) { }

    void addRoutes(RouteTable &routes);

private:
    BackendAnswer update(const QString &application, const QString &platform);
    BackendAnswer releases(const QString &application, const QString &platform);
    BackendAnswer file(const BackendRequest &request, const QStringList &arguments);

    BackendState &m_state;
};
