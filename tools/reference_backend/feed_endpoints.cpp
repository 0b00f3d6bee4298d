/*
 * Serves the release feed from the state's ReleaseFeed, through three GET routes whose arguments
 * come in the order of their placeholders. A file is served only when its id, name, application
 * and platform all match its release record. Each served file request records its Range header and
 * takes one download fault from the feed. That fault can make the answer ignore the range, or cut
 * the body short after some bytes. A single "bytes=first-[last]" range gives a 206, a range
 * outside the file gives a 416, and anything else gives the whole file.
 */
#include "feed_endpoints.h"

#include "backend_refusal.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

BackendAnswer fileAnswer(int status, QByteArray body)
{
    BackendAnswer answer;
    answer.status = status;
    answer.contentType = "application/octet-stream";
    answer.body = std::move(body);
    // Accept-Ranges tells the client it may resume with a Range header.
    answer.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    return answer;
}

} // namespace

void FeedEndpoints::addRoutes(RouteTable &routes)
{
    using Args = const QStringList &;
    routes.add("GET", QStringLiteral("/api/v1/apps/<application>/<platform>/update"),
               [this](const BackendRequest &, Args a) { return update(a.at(0), a.at(1)); });
    routes.add("GET", QStringLiteral("/api/v1/apps/<application>/<platform>/releases"),
               [this](const BackendRequest &, Args a) { return releases(a.at(0), a.at(1)); });
    routes.add("GET", QStringLiteral("/api/v1/apps/<application>/<platform>/files/<id>/<name>"),
               [this](const BackendRequest &r, Args a) { return file(r, a); });
}

BackendAnswer FeedEndpoints::update(const QString &application, const QString &platform)
{
    const std::optional<QJsonObject> newest = m_state.releases().newest(application, platform);
    if (!newest)
        throw BackendRefusal::notFound(QStringLiteral("Aucune version publiée."), QStringLiteral("no_release"));
    return BackendAnswer::json(200, *newest);
}

BackendAnswer FeedEndpoints::releases(const QString &application, const QString &platform)
{
    return BackendAnswer::json(
        200, QJsonObject{{QStringLiteral("releases"), m_state.releases().history(application, platform)}});
}

BackendAnswer FeedEndpoints::file(const BackendRequest &request, const QStringList &arguments)
{
    bool ok = false;
    // A non-numeric id skips the lookup and ends as the same 404 as an unknown one.
    const qint64 id = arguments.at(2).toLongLong(&ok);
    const std::optional<ReleaseFeed::Release> release = ok ? m_state.releases().release(id) : std::nullopt;
    // The file is served only under the address its release record gives.
    const bool addressed = release && release->fileName == arguments.at(3)
        && release->record.value(QLatin1String("application")).toString() == arguments.at(0)
        && release->record.value(QLatin1String("platform")).toString() == arguments.at(1);
    if (!addressed)
        throw BackendRefusal::notFound(QStringLiteral("Fichier introuvable."), QStringLiteral("file_not_found"));
    const QByteArray &content = release->content;
    const qint64 size = content.size();
    const QByteArray rangeHeader = request.header("Range").trimmed();
    // The header is recorded raw, before any check of its form, so an ignored or malformed range
    // is recorded too.
    m_state.releases().recordRange(rangeHeader);
    const ReleaseFeed::DownloadFault fault = m_state.releases().takeDownloadFault();
    // The cut is applied only when it falls inside the body. A cut at or beyond the body size
    // leaves the answer whole.
    const auto played = [&fault](BackendAnswer answer) {
        if (fault.cutAfterBytes && *fault.cutAfterBytes < answer.body.size())
            answer.cutAfterBytes = fault.cutAfterBytes;
        return answer;
    };

    // "bytes=<first>-[<last>]"; any other Range header is ignored and the whole file is sent.
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(rangeHeader));
    // When the fault ignores ranges, a valid range still gets the whole file with status 200.
    if (!match.hasMatch() || fault.ignoreRange)
        return played(fileAnswer(200, content));
    const qint64 first = match.captured(1).toLongLong();
    // A missing or too-large end is clamped to the last byte. With a 1000-byte file, "bytes=200-"
    // and "bytes=200-5000" both end at 999.
    const qint64 last = match.captured(2).isEmpty() ? size - 1 : std::min(match.captured(2).toLongLong(), size - 1);
    // With a 1000-byte file, "bytes=1000-" and "bytes=900-100" are both refused. The 416 answer
    // does not go through the download fault.
    if (first >= size || last < first) {
        BackendAnswer refused = BackendAnswer::error(416, QStringLiteral("Plage demandée hors du fichier."),
                                                     QStringLiteral("range_not_satisfiable"));
        refused.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
        return refused;
    }
    // The slice length includes both ends: bytes 200 to 999 give 800 bytes and the range "bytes
    // 200-999/1000".
    BackendAnswer partial = fileAnswer(206, content.mid(first, last - first + 1));
    const QByteArray contentRange =
        "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size);
    partial.headers.append(qMakePair(QByteArray("Content-Range"), contentRange));
    return played(partial);
}
