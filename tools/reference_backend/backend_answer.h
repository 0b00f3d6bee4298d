#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class BackendRefusal;

// One HTTP answer, built by the endpoints and written by the server (at once or later).
struct BackendAnswer
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Type and Content-Length
    // A transfer cut short on purpose: only this many body bytes are sent (after headers that
    // announce the whole body), then the connection is closed.
    std::optional<qint64> cutAfterBytes;

    [[nodiscard]] static BackendAnswer json(int status, const QJsonObject &object);
    // {"message", "code"}, the shape the terminal reads from every refusal.
    [[nodiscard]] static BackendAnswer error(int status, const QString &message, const QString &code);
    [[nodiscard]] static BackendAnswer refusal(const BackendRefusal &refusal);
    [[nodiscard]] static BackendAnswer html(int status, const QByteArray &page);

    // The whole HTTP/1.1 message: status line, headers (with Content-Length) and body.
    [[nodiscard]] QByteArray toHttp() const;
};
