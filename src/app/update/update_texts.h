#pragma once

#include "update/app_release.h"

#include <QString>
#include <QTimeZone>

// Texts the update screens build around releases.
namespace UpdateTexts {

// "—" below 1 byte, "n o" below 1024, "n Ko" (no decimals) below 1 MiB, else "n.n Mo"; rounded
// to the nearest, "." as decimal separator.
[[nodiscard]] QString formatSize(qint64 bytes);

// The publication date in the local zone (dd/MM/yyyy) and the size when above 0, joined by
// " · "; parts that do not exist or cannot be read are left out.
[[nodiscard]] QString subtitle(const AppRelease &release, const QTimeZone &localZone);

// Download progress as a whole percentage followed by " %" ("42 %").
[[nodiscard]] QString percent(double fraction);

} // namespace UpdateTexts
