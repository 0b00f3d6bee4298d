/*
 * Dispatches a request to the first added route whose path pattern and method both match the
 * request, and passes it the path segments captured by "<name>" placeholders. Routes are tried in
 * the order they were added. A path that matches only under other methods gets 405, and a path
 * that matches no pattern gets 404.
 */
#include "route_table.h"

#include "backend_refusal.h"

void RouteTable::add(QByteArray method, const QString &pattern, Handler handler)
{
    // Empty parts are skipped, so "/orders/" and "orders" give the same single segment as
    // "/orders".
    m_routes.append(Route{std::move(method), pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

BackendAnswer RouteTable::dispatch(const BackendRequest &request) const
{
    const QStringList path = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // This is set by the first route whose pattern fits, whatever its method, so that a failed
    // method check can answer 405 instead of 404.
    bool knownPath = false;
    for (const Route &route : m_routes) {
        QStringList arguments;
        if (!matches(route.segments, path, arguments))
            continue;
        knownPath = true;
        if (route.method != request.method)
            continue;
        // Only BackendRefusal becomes an answer here; any other exception goes on to the caller.
        try {
            return route.handler(request, arguments);
        } catch (const BackendRefusal &refusal) {
            return BackendAnswer::refusal(refusal);
        }
    }
    if (knownPath)
        return BackendAnswer::error(405, QStringLiteral("Méthode non autorisée."),
                                    QStringLiteral("method_not_allowed"));
    return BackendAnswer::error(404, QStringLiteral("Ressource introuvable."), QStringLiteral("not_found"));
}

bool RouteTable::matches(const QStringList &pattern, const QStringList &path, QStringList &arguments)
{
    if (pattern.size() != path.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &expected = pattern.at(i);
        // A placeholder captures the segment as it is. The segment is never empty, because the
        // split above drops empty parts.
        if (expected.startsWith(QLatin1Char('<')) && expected.endsWith(QLatin1Char('>')))
            arguments.append(path.at(i));
        else if (expected != path.at(i))
            return false;
    }
    return true;
}
