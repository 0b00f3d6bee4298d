/*
 * Parses JSON test data into a single object, a list of objects or a list of order lines. Text
 * that does not parse or has the wrong shape stops the whole test program through qFatal, printing
 * the text, so a test needs no error handling of its own. Each function parses its text afresh.
 */
#include "json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtGlobal>

QJsonObject jsonObject(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("test data is not a JSON object: %s", text.constData());
    return document.object();
}

QList<QJsonObject> jsonObjects(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        qFatal("test data is not a JSON list: %s", text.constData());
    QList<QJsonObject> objects;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            qFatal("test data holds a list element that is not an object: %s", text.constData());
        objects.append(value.toObject());
    }
    return objects;
}

QList<OrderRequestLine> requestLines(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A parse error leaves a null document, which is not an array, so `lines` stays empty and the
    // check below fires for both kinds of failure.
    const std::optional<QList<OrderRequestLine>> lines =
        document.isArray() ? orderRequestLinesOf(document.array()) : std::nullopt;
    if (error.error != QJsonParseError::NoError || !lines)
        qFatal("test data is not a list of order lines: %s", text.constData());
    return *lines;
}
