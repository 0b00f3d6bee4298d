/*
 * Turns release data into the short French-unit texts the update screens show: a byte size, a
 * subtitle made of the publication date and that size, and a download percentage. subtitle calls
 * formatSize, and the three functions share no state.
 */
#include "update/update_texts.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace UpdateTexts {

QString formatSize(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("—");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" o");
    // Below 1 MiB the size is rounded to whole kibibytes, so 1536 bytes gives llround(1.5) = 2,
    // shown as "2 Ko".
    if (bytes < 1048576)
        return QString::number(std::llround(double(bytes) / 1024.0)) + QStringLiteral(" Ko");
    // 1572864 bytes gives 1.5 MiB, shown as "1.5 Mo".
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" Mo");
}

QString subtitle(const AppRelease &release, const QTimeZone &localZone)
{
    QStringList parts;
    if (release.publishedAt) {
        // A date that does not parse as ISO 8601 gives an invalid QDateTime, and that date is then
        // left out.
        const QDateTime published = QDateTime::fromString(*release.publishedAt, Qt::ISODateWithMs);
        if (published.isValid())
            parts.append(published.toTimeZone(localZone).toString(QStringLiteral("dd/MM/yyyy")));
    }
    if (release.size > 0)
        parts.append(formatSize(release.size));
    // With neither a date nor a size, the result is an empty string.
    return parts.join(QStringLiteral(" · "));
}

QString percent(double fraction)
{
    // The fraction is clamped first, so 1.3 gives "100 %" and -0.2 gives "0 %".
    return QString::number(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0)) + QStringLiteral(" %");
}

} // namespace UpdateTexts
