/*
 * Reads a received request: looks up headers by name, pulls a bearer token out of Authorization,
 * and parses the body as one JSON object, refusing anything else.
 */
#include "backend_request.h"

#include "backend_refusal.h"
#include "json_fields.h"

#include <QJsonDocument>
#include <QJsonParseError>

QByteArray BackendRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString BackendRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    static const QByteArray scheme = "bearer ";
    // Only a lowercased copy is compared, so "Bearer", "bearer" and "BEARER" all match. The token
    // itself is cut from the original value and keeps its case. For example, "Bearer AbC " gives
    // "AbC".
    if (!value.toLower().startsWith(scheme))
        return {};
    return QString::fromUtf8(value.mid(scheme.size()).trimmed());
}

QJsonObject BackendRequest::jsonBody() const
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Duplicate keys are checked on the raw bytes. QJsonDocument keeps only one of them, so the
    // parsed object cannot reveal the repeat.
    if (error.error != QJsonParseError::NoError || !document.isObject() || jsonfields::repeatsAKey(body))
        throw BackendRefusal::invalid(QStringLiteral("Requête invalide."), QStringLiteral("invalid_body"));
    return document.object();
}
