#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>

// Small pieces the printer settings view-models share.
namespace SettingsChoices {

// A row of a drop-down: value and text.
[[nodiscard]] QVariantMap choice(const QVariant &value, const QString &text);
// Printer entries come from the backend: a key of the wrong type counts as missing.
[[nodiscard]] QString textIn(const QJsonObject &entry, const char *key);
[[nodiscard]] QString messageOf(const std::exception &error);

} // namespace SettingsChoices
