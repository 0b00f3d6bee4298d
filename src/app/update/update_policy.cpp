/*
 * Turns the restaurant's settings object into an UpdatePolicy and decides whether a local time
 * falls inside the daily update window. fromSettings rejects a non-boolean `auto_update_enabled`
 * but treats a malformed window time as absent, storing valid ones zero-padded as "HH:MM".
 * isWithinWindow later parses those stored texts back into minutes of the day. The Clock overload
 * first converts the clock's current instant to its local zone.
 */
#include "update/update_policy.h"

#include "core/clock.h"
#include "models/json_format_exception.h"
#include "update/version_text.h"

namespace {

// Hours and minutes of "h:m" (exactly two decimal integers), or nothing.
std::optional<std::pair<qint64, qint64>> hoursAndMinutes(const QString &text)
{
    // Hours are not limited to 0–23 here, so "25:70" passes and is kept as written.
    const QStringList pieces = text.split(QLatin1Char(':'));
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<qint64> hours = VersionText::decimal(pieces.at(0));
    const std::optional<qint64> minutes = VersionText::decimal(pieces.at(1));
    if (!hours || !minutes)
        return std::nullopt;
    return std::pair(*hours, *minutes);
}

// The first present key of the pair, kept as "HH:MM"; a malformed value counts as absent.
std::optional<QString> readTime(const QJsonObject &settings, const char *key, const char *fallbackKey)
{
    // A null value counts as missing, so the fallback key is read as well.
    QJsonValue value = settings.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        value = settings.value(QLatin1String(fallbackKey));
    if (!value.isString())
        return std::nullopt;
    const auto time = hoursAndMinutes(value.toString());
    if (!time)
        return std::nullopt;
    // Pads each part to two digits, so "7:5" becomes "07:05"; larger numbers keep all their
    // digits.
    return QStringLiteral("%1:%2").arg(time->first, 2, 10, QLatin1Char('0')).arg(time->second, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> minutesOf(const std::optional<QString> &time)
{
    if (!time)
        return std::nullopt;
    const auto parts = hoursAndMinutes(*time);
    // The bound keeps `hours * 60 + minutes` far from overflowing qint64.
    if (!parts || parts->first > 1'000'000 || parts->second > 1'000'000)
        return std::nullopt;
    return parts->first * 60 + parts->second;
}

} // namespace

UpdatePolicy UpdatePolicy::fromSettings(const QJsonObject &settings)
{
    UpdatePolicy policy;
    const QJsonValue enabled = settings.value(QLatin1String("auto_update_enabled"));
    if (!enabled.isUndefined() && !enabled.isNull()) {
        if (!enabled.isBool())
            throw JsonFormatException(QStringLiteral("auto_update_enabled"), QStringLiteral("expected a boolean"));
        policy.autoUpdateEnabled = enabled.toBool();
    }
    policy.windowStart = readTime(settings, "update_window_start", "window_start");
    policy.windowEnd = readTime(settings, "update_window_end", "window_end");
    return policy;
}

bool UpdatePolicy::isWithinWindow(QTime localTime) const
{
    const std::optional<qint64> start = minutesOf(windowStart);
    const std::optional<qint64> end = minutesOf(windowEnd);
    // An equal start and end describes no restriction, just like a missing or unusable time.
    if (!start || !end || *start == *end)
        return true;
    const qint64 now = localTime.hour() * 60 + localTime.minute();
    // For example, a window of 02:00–04:00 gives 120 and 240, so a time of 03:10 (190) is inside
    // and 04:00 (240) is not.
    if (*start < *end)
        return *start <= now && now < *end;
    // For example, 22:00–06:00 gives 1320 and 360, so 23:30 (1410) and 05:59 (359) are inside and
    // 12:00 (720) is not.
    return now >= *start || now < *end;
}

bool UpdatePolicy::isWithinWindow(const Clock &clock) const
{
    return isWithinWindow(clock.now().toTimeZone(clock.localZone()).time());
}
