#pragma once

#include "backend_answer.h"
#include "backend_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Maps method and path to a handler. Patterns are absolute paths whose "<name>" segments match
// any one non-empty segment; the matched segments reach the handler in order. A path known
// under another method answers 405, an unknown path 404, and a BackendRefusal thrown by a
// handler becomes its error answer.
class RouteTable
{
public:
    using Handler = std::function<BackendAnswer(const BackendRequest &request, const QStringList &arguments)>;

    void add(QByteArray method, const QString &pattern, Handler handler);
    [[nodiscard]] BackendAnswer dispatch(const BackendRequest &request) const;

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };

    [[nodiscard]] static bool matches(const QStringList &pattern, const QStringList &path, QStringList &arguments);

    QList<Route> m_routes;
};
