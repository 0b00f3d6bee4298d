#include "json_text.h"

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
