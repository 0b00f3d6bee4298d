/*
 * Reads a release from a feed object, checks that its version, digest and address are ones a feed
 * could publish, writes it back as ordered JSON and formats its version for display. fromFeed is
 * fromJson followed by problem(), so a release read with fromJson alone may still fail those
 * checks.
 */
#include "update/app_release.h"

#include "models/json_read.h"
#include "update/version_text.h"

#include <QUrl>

namespace {

bool isHexDigest(const QString &digest)
{
    // A SHA-256 digest is 32 bytes, so 64 hex digits; only lower-case letters pass, which is why
    // problem() checks expectedDigest() rather than the raw text.
    if (digest.size() != 64)
        return false;
    for (const QChar c : digest) {
        const bool hex =
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

bool isDownloadUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !parsed.host().isEmpty();
}

AppRelease AppRelease::fromJson(const QJsonObject &json)
{
    AppRelease release;
    release.application = JsonRead::text(json, QStringLiteral("application"));
    release.platform = JsonRead::text(json, QStringLiteral("platform"));
    // The version is split from any build suffix, which can still supply the build number below.
    const VersionText::Split version = VersionText::split(JsonRead::toText(json.value(QLatin1String("version"))));
    release.version = version.version;
    const std::optional<qint64> buildNumber = JsonRead::optionalInt64(json, QStringLiteral("build_number"));
    // An explicit build_number wins over the suffix; a suffix that is not decimal, or no number at
    // all, leaves 0, which displayVersion() treats as no build.
    if (buildNumber)
        release.buildNumber = *buildNumber;
    else if (version.build)
        release.buildNumber = VersionText::decimal(*version.build).value_or(0);
    release.url = JsonRead::text(json, QStringLiteral("url"));
    release.sha256 = JsonRead::text(json, QStringLiteral("sha256"));
    release.mandatory = JsonRead::boolean(json, QStringLiteral("mandatory"), true);
    release.urgent = JsonRead::boolean(json, QStringLiteral("urgent"), false);
    release.urgentCountdownSeconds = JsonRead::int64(json, QStringLiteral("urgent_countdown_seconds"), 60);
    release.notes = JsonRead::optionalText(json, QStringLiteral("notes"));
    release.size = JsonRead::int64(json, QStringLiteral("size"), 0);
    release.publishedAt = JsonRead::optionalText(json, QStringLiteral("published_at"));
    return release;
}

AppRelease AppRelease::fromFeed(const QJsonObject &json)
{
    const AppRelease release = fromJson(json);
    // A problem raises the same exception type as a malformed field, naming the key and the
    // reason.
    if (const auto fault = release.problem())
        throw JsonFormatException(fault->first, fault->second);
    return release;
}

std::optional<std::pair<QString, QString>> AppRelease::problem() const
{
    // Checks run in order and only the first fault is reported; an empty digest or url passes,
    // since it means none was published.
    if (!VersionText::isVersion(version))
        return std::pair(QStringLiteral("version"), QStringLiteral("not a version"));
    const QString digest = expectedDigest();
    if (!digest.isEmpty() && !isHexDigest(digest))
        return std::pair(QStringLiteral("sha256"), QStringLiteral("expected 64 hexadecimal digits"));
    if (!url.isEmpty() && !isDownloadUrl(url))
        return std::pair(QStringLiteral("url"), QStringLiteral("not an http(s) address"));
    return std::nullopt;
}

OrderedJson AppRelease::toJson() const
{
    return OrderedJson::object({
        {QStringLiteral("application"), application},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("version"), version},
        {QStringLiteral("build_number"), buildNumber},
        {QStringLiteral("url"), url},
        {QStringLiteral("sha256"), sha256},
        {QStringLiteral("mandatory"), mandatory},
        {QStringLiteral("urgent"), urgent},
        {QStringLiteral("urgent_countdown_seconds"), urgentCountdownSeconds},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("size"), size},
        {QStringLiteral("published_at"), publishedAt},
    });
}

QString AppRelease::displayVersion() const
{
    // Zero or negative means no build: build 93 gives "0.3.86+93", build 0 gives "0.3.86".
    if (buildNumber < 1)
        return version;
    return version + QLatin1Char('+') + QString::number(buildNumber);
}

QString AppRelease::expectedDigest() const
{
    // Trimming and lower-casing let a published " ABC..." compare equal to the lower-case digits
    // of Sha256::hexResult().
    return sha256.trimmed().toLower();
}
