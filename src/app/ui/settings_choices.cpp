/*
 * Helpers for the printer settings view-models: drop-down rows as value/text maps, string fields
 * read from backend JSON, and exception messages decoded as UTF-8.
 */
#include "ui/settings_choices.h"

#include <QJsonValue>

namespace SettingsChoices {

QVariantMap choice(const QVariant &value, const QString &text)
{
    return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

QString textIn(const QJsonObject &entry, const char *key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace SettingsChoices
