#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

class QHttpServerRequest;

// The parts of one HTTP request the backend acts on, copied out of the server's request object
// (which the server reuses for the next request on the same connection, so a delayed answer
// must not hold on to it).
struct BackendRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded, without the query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress remoteAddress;

    [[nodiscard]] static BackendRequest fromHttp(const QHttpServerRequest &request);

    // The first header of that name (compared without case), or an empty value.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // The token of an "Authorization: Bearer <token>" header, or an empty text.
    [[nodiscard]] QString bearerToken() const;
    // The body as a JSON object; an empty body is an empty object. Anything else is refused
    // with 422 "invalid_body".
    [[nodiscard]] QJsonObject jsonBody() const;
};
