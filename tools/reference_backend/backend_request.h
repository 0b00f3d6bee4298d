#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// The parts of one HTTP request the backend acts on, as the server read them.
struct BackendRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded, without the query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress remoteAddress;

    // The first header of that name (compared without case), or an empty value.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // The token of an "Authorization: Bearer <token>" header, or an empty text.
    [[nodiscard]] QString bearerToken() const;
    // The body as a JSON object; an empty body is an empty object. Anything else, and an object
    // that names a key twice at any depth (which one would count is anyone's guess), is refused
    // with 422 "invalid_body".
    [[nodiscard]] QJsonObject jsonBody() const;
};
