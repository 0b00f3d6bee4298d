/*
 * Holds published release files in memory, each with a JSON record, and answers the newest release
 * and the history for one application and platform. publish reads its settings from the query
 * string, fills defaults, refuses bad values with 422 refusals and numbers releases from 1 in
 * publication order, so release n sits at index n - 1. sorted filters by application and platform
 * and orders by version pieces, then build number. A download fault, read from JSON, stays in
 * force until takeDownloadFault has used up its count.
 */
#include "release_feed.h"

#include "backend_refusal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

BackendRefusal invalidRelease(const QString &what)
{
    return BackendRefusal::invalid(QStringLiteral("Publication refusée : ") + what + QLatin1Char('.'),
                                   QStringLiteral("invalid_release"));
}

QString queryText(const QUrlQuery &query, const char *key, const QString &fallback)
{
    // The value is decoded and trimmed, so a blank parameter counts as absent and gives the
    // fallback.
    const QString value = query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).trimmed();
    return value.isEmpty() ? fallback : value;
}

bool queryFlag(const QUrlQuery &query, const char *key, bool fallback)
{
    // Case is ignored, so "TRUE" is accepted; any other text such as "yes" is refused with the
    // key's name.
    const QString value = queryText(query, key, QString()).toLower();
    if (value.isEmpty())
        return fallback;
    if (value == QLatin1String("1") || value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("0") || value == QLatin1String("false"))
        return false;
    throw invalidRelease(QLatin1String(key));
}

qint64 queryNumber(const QUrlQuery &query, const char *key, qint64 fallback)
{
    const QString value = queryText(query, key, QString());
    if (value.isEmpty())
        return fallback;
    bool ok = false;
    // Text that is not a number, one too large for qint64, or a negative number such as "-5" is
    // refused with the key's name.
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number < 0)
        throw invalidRelease(QLatin1String(key));
    return number;
}

// Names that become path segments of the feed.
QString safeSegment(const QString &text, const QString &what)
{
    // The first character may not be a dot and slashes are not allowed, so "..", ".hidden" and
    // "a/b" are all refused.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    if (!safe.match(text).hasMatch())
        throw invalidRelease(what);
    return text;
}

// Version pieces as integers ("1.10.0" → 1, 10, 0); non-digits inside a piece are dropped.
QList<qint64> versionParts(const QString &version)
{
    // A piece without digits counts as 0, and the digits of a piece are joined: "1.2rc3" gives 1,
    // 23.
    QList<qint64> parts;
    for (const QString &piece : version.split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : piece) {
            if (c.isDigit())
                digits.append(c);
        }
        parts.append(digits.toLongLong());
    }
    return parts;
}

bool isNewer(const QJsonObject &a, const QJsonObject &b)
{
    const QList<qint64> left = versionParts(a.value(QLatin1String("version")).toString());
    const QList<qint64> right = versionParts(b.value(QLatin1String("version")).toString());
    // Missing pieces count as 0, so "1.2" equals "1.2.0", and "1.10" is newer than "1.9" because
    // 10 > 9.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = left.value(i);
        const qint64 y = right.value(i);
        if (x != y)
            return x > y;
    }
    // With equal versions the higher build number wins; equal builds give false, so neither is
    // newer.
    return a.value(QLatin1String("build_number")).toInteger() > b.value(QLatin1String("build_number")).toInteger();
}

BackendRefusal invalidFault(const QString &what)
{
    return BackendRefusal::invalid(QStringLiteral("Panne de téléchargement invalide : ") + what + QLatin1Char('.'),
                                   QStringLiteral("invalid_fault"));
}

std::optional<qint64> optionalCount(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    // Absent and null both mean no count; any other value must be a whole non-negative JSON
    // number, so 2.5, -1 and "3" are refused.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number != double(qint64(number)))
        throw invalidFault(QLatin1String(key));
    return qint64(number);
}

} // namespace

ReleaseFeed::DownloadFault ReleaseFeed::DownloadFault::fromJson(const QJsonObject &json)
{
    DownloadFault fault;
    fault.cutAfterBytes = optionalCount(json, "cut_after_bytes");
    const QJsonValue ignoreRange = json.value(QLatin1String("ignore_range"));
    // ignore_range may be absent, null or a boolean; absent and null both read as false.
    if (!ignoreRange.isUndefined() && !ignoreRange.isNull() && !ignoreRange.isBool())
        throw invalidFault(QStringLiteral("ignore_range"));
    fault.ignoreRange = ignoreRange.toBool(false);
    // A count of 0 is refused; without a count the fault never runs out and stays until replaced.
    if (const std::optional<qint64> times = optionalCount(json, "times")) {
        if (*times < 1)
            throw invalidFault(QStringLiteral("times"));
        fault.times = int(*times);
    }
    return fault;
}

QJsonObject ReleaseFeed::DownloadFault::toJson() const
{
    return QJsonObject{
        {QStringLiteral("cut_after_bytes"), cutAfterBytes ? QJsonValue(*cutAfterBytes) : QJsonValue()},
        {QStringLiteral("ignore_range"), ignoreRange},
        {QStringLiteral("times"), times ? QJsonValue(*times) : QJsonValue()},
    };
}

ReleaseFeed::DownloadFault ReleaseFeed::takeDownloadFault()
{
    // The fault in force before this use is returned: with times 2, the first take leaves 1, the
    // second returns the fault and clears it, and the third gets none.
    const DownloadFault met = m_fault;
    if (!m_fault.isNone() && m_fault.times && --*m_fault.times == 0)
        m_fault = DownloadFault();
    return met;
}

QJsonObject ReleaseFeed::publish(const QUrlQuery &query, const QByteArray &content, const QString &baseUrl)
{
    // A leading "v" and a "+build" suffix are split off: "v1.4.0+57" gives version "1.4.0" and
    // build 57, unless a build_number parameter overrides it.
    QString version = queryText(query, "version", QString());
    if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        version.remove(0, 1);
    const QStringList versionAndBuild = version.split(QLatin1Char('+'));
    version = versionAndBuild.first();
    if (version.isEmpty())
        throw invalidRelease(QStringLiteral("version manquante"));
    bool buildInVersion = false;
    // A suffix that is not a number leaves buildInVersion false, so the build defaults to 0.
    const qint64 versionBuild = versionAndBuild.value(1).toLongLong(&buildInVersion);
    const qint64 buildNumber = queryNumber(query, "build_number", buildInVersion ? versionBuild : 0);
    if (content.isEmpty())
        throw invalidRelease(QStringLiteral("fichier vide"));
    // Without a file_name, the name is built from the version, as "tavelo-setup-1.4.0.exe".
    const QString fileName =
        safeSegment(queryText(query, "file_name", QStringLiteral("tavelo-setup-") + version + QStringLiteral(".exe")),
                    QStringLiteral("nom de fichier"));
    const QString application =
        safeSegment(queryText(query, "application", QStringLiteral("waiter")), QStringLiteral("application"));
    const QString platform =
        safeSegment(queryText(query, "platform", QStringLiteral("windows")), QStringLiteral("plateforme"));
    // Releases are never removed, so the id is the next position and release(id) finds it at id -
    // 1.
    const qint64 id = m_releases.size() + 1;
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    const QString notes = queryText(query, "notes", QString());
    // A sha256 given in the query replaces the computed digest and is lower-cased; mandatory
    // defaults to true, urgent to false and the countdown to 60; empty notes become null; the url
    // is absolute, built on baseUrl.
    QJsonObject record{
        {QStringLiteral("application"), application},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("version"), version},
        {QStringLiteral("build_number"), buildNumber},
        {QStringLiteral("url"), baseUrl + filePath(application, platform, id, fileName)},
        {QStringLiteral("sha256"), queryText(query, "sha256", digest).toLower()},
        {QStringLiteral("mandatory"), queryFlag(query, "mandatory", true)},
        {QStringLiteral("urgent"), queryFlag(query, "urgent", false)},
        {QStringLiteral("urgent_countdown_seconds"), queryNumber(query, "urgent_countdown_seconds", 60)},
        {QStringLiteral("notes"), notes.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(notes)},
        {QStringLiteral("size"), static_cast<qint64>(content.size())},
        {QStringLiteral("published_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
    };
    m_releases.append(Release{id, fileName, content, record});
    return record;
}

std::optional<QJsonObject> ReleaseFeed::newest(const QString &application, const QString &platform) const
{
    const QList<Release> releases = sorted(application, platform);
    if (releases.isEmpty())
        return std::nullopt;
    // sorted puts the newest first, so the first entry is the answer.
    return releases.first().record;
}

QJsonArray ReleaseFeed::history(const QString &application, const QString &platform) const
{
    QJsonArray list;
    for (const Release &release : sorted(application, platform))
        list.append(release.record);
    return list;
}

std::optional<ReleaseFeed::Release> ReleaseFeed::release(qint64 id) const
{
    // Ids run from 1 to the number of releases; anything outside gives nothing.
    if (id < 1 || id > m_releases.size())
        return std::nullopt;
    return m_releases.at(id - 1);
}

QString ReleaseFeed::filePath(const QString &application, const QString &platform, qint64 id, const QString &fileName)
{
    // application and platform come from publish's checked segments, so these parts hold no slash.
    return QStringLiteral("/api/v1/apps/%1/%2/files/%3/%4").arg(application, platform, QString::number(id), fileName);
}

QList<ReleaseFeed::Release> ReleaseFeed::sorted(const QString &application, const QString &platform) const
{
    QList<Release> selected;
    for (const Release &release : m_releases) {
        if (release.record.value(QLatin1String("application")).toString() == application
            && release.record.value(QLatin1String("platform")).toString() == platform)
            selected.append(release);
    }
    // Equal versions keep the later publication first.
    std::reverse(selected.begin(), selected.end());
    // isNewer serves as the ordering, so the sort goes newest first: 1.10.0 comes before 1.9.3.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const Release &a, const Release &b) { return isNewer(a.record, b.record); });
    return selected;
}
