#pragma once

#include "models/localized_names.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

// The name stored for `language` when it has at least one non-blank character (returned as
// stored, not trimmed); otherwise `fallback`.
[[nodiscard]] QString localizedName(const LocalizedNames &names, const QString &fallback, const QString &language);
[[nodiscard]] QString localizedName(const QHash<QString, QString> &names, const QString &fallback,
                                    const QString &language);
// For maps handed over from QML: an entry that is not a text gives the fallback.
[[nodiscard]] QString localizedName(const QVariantMap &names, const QString &fallback, const QString &language);
