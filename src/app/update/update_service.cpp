/*
 * Connects the terminal to the release feed and fills the download folder. fetchFeed builds each
 * feed request, and check and history read its JSON. download holds a per-artifact mutex for its
 * whole run. It reuses a finished file whose digest matches, or fetches the rest of the `.part`
 * file through _downloadToPart, which hashes the bytes as they are written. It then checks the
 * digest, moves the partial file onto the artifact name and writes the JSON sidecar, both durably
 * on a worker thread. A process-wide counter of running downloads lets the folder listing skip
 * removing leftovers while a download is in progress.
 */
#include "update/update_service.h"

#include "core/async_mutex.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "core/reply_timeouts.h"
#include "core/run_on_worker_thread.h"
#include "core/wake_up.h"
#include "models/json_format_exception.h"
#include "update/download_folder.h"
#include "update/sha256.h"
#include "update/update_exception.h"
#include "update/version_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <memory>

namespace {

// One MiB: the limit of the reply's read buffer and the size of each read from it.
constexpr qint64 kReadChunk = qint64(1) << 20;

// Deletes the reply later (QCoro resumes inside its finished() signal) unless it is gone.
struct ReplyHolder
{
    // The QPointer turns null if the reply is destroyed elsewhere; code after each `co_await`
    // tests `holder.reply` to recognise a cancelled request.
    explicit ReplyHolder(QNetworkReply *reply) : reply(reply) { }
    ~ReplyHolder()
    {
        if (reply)
            reply->deleteLater();
    }
    ReplyHolder(const ReplyHolder &) = delete;
    ReplyHolder &operator=(const ReplyHolder &) = delete;

    QPointer<QNetworkReply> reply;
};

// Counts downloads, including ones waiting for the artifact mutex; downloadedArtifacts removes
// leftover temporary files only while this count is zero.
struct DownloadRunning
{
    DownloadRunning() { ++DownloadFolder::runningDownloads(); }
    ~DownloadRunning() { --DownloadFolder::runningDownloads(); }
    DownloadRunning(const DownloadRunning &) = delete;
    DownloadRunning &operator=(const DownloadRunning &) = delete;
};

// Keeps ASCII letters, digits, dot, underscore and hyphen, and replaces everything else with "_";
// for example "1.2.0+5" becomes "1.2.0_5".
QString safeName(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
        safe.append(kept ? c : QLatin1Char('_'));
    }
    return safe;
}

// Only the last path segment is checked, so a query string does not matter; an invalid URL or any
// other ending gives ".exe".
QString extensionOf(const QString &url)
{
    const QUrl parsed(url);
    const QString segment = parsed.isValid() ? parsed.path().section(QLatin1Char('/'), -1) : QString();
    if (segment.endsWith(QLatin1String(".tar.gz")))
        return QStringLiteral(".tar.gz");
    if (segment.endsWith(QLatin1String(".apk")))
        return QStringLiteral(".apk");
    return QStringLiteral(".exe");
}

void ensureDownloadFolder(const QString &folder)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw UpdateException(QStringLiteral("%1: could not be created").arg(QDir::toNativeSeparators(folder)));
}

// "2024-05-01T14:03:07.250": local time, milliseconds, no zone (microseconds are never known).
QString localTimestamp(const Clock *clock)
{
    // Without a clock, the system's local time is used.
    const QDateTime now = clock ? clock->now().toTimeZone(clock->localZone()) : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

UpdateService::UpdateService(Setup setup) : m_setup(std::move(setup))
{
    // Only one slash is removed, so feedUrl joins the base and "/api/v1/apps/" without doubling
    // the separator.
    if (m_setup.baseUrl.endsWith(QLatin1Char('/')))
        m_setup.baseUrl.chop(1);
}

UpdateService::~UpdateService() = default;

QString UpdateService::feedUrl(const QString &endpoint) const
{
    return m_setup.baseUrl + QStringLiteral("/api/v1/apps/") + m_setup.config.applicationId + QLatin1Char('/')
        + QLatin1String(UpdateAppConfig::kPlatform) + QLatin1Char('/') + endpoint;
}

// ---- Feed ----

QCoro::Task<std::optional<QJsonDocument>> UpdateService::fetchFeed(QString endpoint)
{
    // Every feed request sets the same headers; "no-cache" asks intermediaries for a fresh answer.
    QNetworkRequest request{QUrl(feedUrl(endpoint))};
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "Tavelo/" + m_setup.installedVersionText.toUtf8());
    // Redirects are followed, but never from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Qt aborts the transfer when no data arrives for this many milliseconds.
    request.setTransferTimeout(static_cast<int>(m_setup.timeouts.receive.count()));
    // The holder exists from the moment the request is sent, so the reply is released on every
    // exit, including a throw.
    const ReplyHolder holder(m_setup.network->get(request));
    QNetworkReply *const reply = holder.reply;
    armConnectTimeout(reply, m_setup.timeouts.connect);
    co_await reply;
    if (!holder.reply)
        throw UpdateException(QStringLiteral("Update check cancelled"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 means the feed has nothing to offer, not a failure.
    if (status.isValid() && status.toInt() == 404)
        co_return std::nullopt;
    // A missing status (no HTTP answer at all) or a status outside 2xx throws, carrying the status
    // when it is known.
    if (!status.isValid() || reply->error() != QNetworkReply::NoError || status.toInt() < 200 || status.toInt() > 299)
        throw UpdateException(reply->errorString(),
                              status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt);
    // Invalid JSON yields a null document, which check and history treat as "not an object" and
    // answer with nothing or an empty list.
    co_return QJsonDocument::fromJson(reply->readAll());
}

QCoro::Task<std::optional<AppRelease>> UpdateService::check()
{
    const QString endpoint = QStringLiteral("update");
    const std::optional<QJsonDocument> body = co_await fetchFeed(endpoint);
    if (!body || !body->isObject())
        co_return std::nullopt;
    const QJsonObject object = body->object();
    // A body without a string version is not a release, so nothing is reported rather than an
    // error.
    if (!object.value(QLatin1String("version")).isString())
        co_return std::nullopt;
    co_return AppRelease::fromFeed(object);
}

QCoro::Task<QList<AppRelease>> UpdateService::history()
{
    const QString endpoint = QStringLiteral("releases");
    const std::optional<QJsonDocument> body = co_await fetchFeed(endpoint);
    QList<AppRelease> releases;
    if (!body || !body->isObject())
        co_return releases;
    const QJsonValue list = body->object().value(QLatin1String("releases"));
    if (list.isUndefined() || list.isNull())
        co_return releases;
    if (!list.isArray())
        throw JsonFormatException(QStringLiteral("releases"), QStringLiteral("expected an array"));
    const QJsonArray elements = list.toArray();
    // Elements that are not objects are skipped, and a malformed one fails the whole list with its
    // index added, such as "releases[3]".
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (!elements.at(i).isObject())
            continue;
        try {
            releases.append(AppRelease::fromFeed(elements.at(i).toObject()));
        } catch (const JsonFormatException &error) {
            throw error.nestedIn(QStringLiteral("releases[%1]").arg(i));
        }
    }
    co_return releases;
}

InstalledVersion UpdateService::currentVersion() const
{
    return InstalledVersion::fromTexts(m_setup.installedVersionText, m_setup.installedBuildText);
}

bool UpdateService::isNewer(const AppRelease &release, const InstalledVersion &installed)
{
    const int order = VersionText::compare(release.version, installed.version);
    if (order != 0)
        return order > 0;
    // Equal versions are decided by build only when both builds are at least 1: installed build 93
    // with release build 94 is newer, but build 0 on either side is not.
    return release.buildNumber >= 1 && installed.buildNumber >= 1 && installed.buildNumber < release.buildNumber;
}

// ---- Files ----

QString UpdateService::artifactFile(const AppRelease &release) const
{
    // For example, prefix "app", display version "1.2.0+5" and a URL ending in ".apk" give
    // "<downloadDir>/app-1.2.0_5.apk".
    return m_setup.downloadDir + QLatin1Char('/') + m_setup.config.artifactPrefix + QLatin1Char('-')
        + safeName(release.displayVersion()) + extensionOf(release.url);
}

bool UpdateService::insideDownloadDir(const QString &path) const
{
    const QFileInfo info(path);
    // Compares the file's parent folder with the download folder, so a path containing ".." or an
    // absolute path elsewhere is outside.
    return QDir(info.absolutePath()) == QDir(m_setup.downloadDir);
}

QCoro::Task<std::optional<QString>> UpdateService::existingArtifact(AppRelease release)
{
    const QString artifact = artifactFile(release);
    const QFileInfo info(artifact);
    // A release size of 0 or less means the size is unknown, and any existing file is accepted.
    if (!info.isFile() || (release.size > 0 && info.size() != release.size))
        co_return std::nullopt;
    co_return artifact;
}

QCoro::Task<QString> UpdateService::_digest(QString file)
{
    // The path is captured by value because hashing runs on a worker thread, not on the calling
    // thread.
    auto hash = [file] { return sha256OfFile(file); };
    const QString digest = co_await runOnWorkerThread(std::move(hash));
    co_return digest;
}

QCoro::Task<bool> UpdateService::verify(QString file, AppRelease release)
{
    if (!QFileInfo(file).isFile())
        co_return false;
    const QString expected = release.expectedDigest();
    // With no published digest, an existing file is enough.
    if (expected.isEmpty())
        co_return true;
    std::optional<QString> digest;
    try {
        digest = co_await _digest(file);
    } catch (const UpdateException &) {
        co_return false; // unreadable: not acceptable
    }
    co_return *digest == expected;
}

// The sidecar records the release's JSON, the local download time and the file's byte count; the
// listing reads the release back from it.
QByteArray UpdateService::sidecarFor(const AppRelease &release, qint64 size) const
{
    return OrderedJson::object({
                                   {QStringLiteral("release"), release.toJson()},
                                   {QStringLiteral("downloaded_at"), localTimestamp(m_setup.clock)},
                                   {QStringLiteral("size"), size},
                               })
        .toJson();
}

QCoro::Task<QString> UpdateService::download(AppRelease release, Progress onProgress)
{
    const QString artifact = artifactFile(release);
    const QString partial = artifact + QStringLiteral(".part");
    const QString expected = release.expectedDigest();
    // The counter is raised before the lock, so a download that is still waiting for the lock also
    // counts as running.
    const DownloadRunning running;
    // A second download of the same artifact waits here, then finds the finished file below and
    // returns it without fetching.
    const AsyncMutex::Lock lock = co_await DownloadFolder::artifactMutex(artifact).lock();
    ensureDownloadFolder(m_setup.downloadDir);

    if (QFileInfo(artifact).isFile()) {
        // With no published digest, any existing artifact is reused unchecked.
        bool usable = expected.isEmpty();
        if (!usable) {
            const QString digest = co_await _digest(artifact);
            usable = digest == expected;
        }
        if (usable) {
            if (onProgress)
                onProgress(1.0);
            co_return artifact;
        }
        // A mismatching artifact is removed, and the download continues from the partial file.
        DownloadFolder::removeIfPresent(artifact);
    }

    qint64 offset = DownloadFolder::fileLength(partial);
    // A partial file longer than the published size cannot be a prefix of the release, so it is
    // discarded.
    if (release.size > 0 && offset > release.size) {
        DownloadFolder::removeIfPresent(partial);
        offset = 0;
    }
    std::optional<QString> digest;
    // When the partial file already has the full published size, nothing is fetched; for example,
    // size 1000 and offset 1000 skip the network, and the digest is computed from disk below.
    if (release.size < 1 || offset < release.size) {
        const QString fetched = co_await _downloadToPart(release, partial, offset, onProgress);
        digest = fetched;
    }
    if (!expected.isEmpty()) {
        if (!digest) {
            const QString computed = co_await _digest(partial);
            digest = computed;
        }
        // The partial file is deleted on a mismatch, so the next attempt starts from byte 0.
        if (*digest != expected) {
            DownloadFolder::removeIfPresent(partial);
            throw UpdateException(QString::fromLatin1(UpdateException::kDigestMismatch));
        }
    }

    // The size is taken from the partial file before the move, when it still holds the finished
    // bytes.
    const QByteArray sidecar = sidecarFor(release, DownloadFolder::fileLength(partial));
    const QString sidecarPath = artifact + QStringLiteral(".json");
    try {
        // The artifact is moved first and the sidecar written second, so a sidecar never exists
        // without its file; the listing also ignores a sidecar whose file is missing.
        auto finish = [partial, artifact, sidecar, sidecarPath] {
            moveFileDurably(partial, artifact);
            writeFileDurably(sidecarPath, sidecar);
        };
        co_await runOnWorkerThread(std::move(finish));
    } catch (const DurableFileException &error) {
        throw UpdateException(error.message());
    }
    if (onProgress)
        onProgress(1.0);
    co_return artifact;
}

QCoro::Task<QString> UpdateService::_downloadToPart(AppRelease release, QString partial, qint64 offset,
                                                    Progress onProgress)
{
    // A negative offset is treated as 0, which means starting from the beginning.
    offset = std::max<qint64>(offset, 0);
    const bool askedToResume = offset > 0;
    bool resuming = askedToResume;
    if (!isDownloadUrl(release.url))
        throw UpdateException(QString::fromLatin1(UpdateException::kInvalidUrl));

    // The digest is computed while the bytes arrive; a resumed download first reads back what
    // the partial file already holds.
    auto hash = std::make_shared<Sha256>();
    if (resuming) {
        // Feeds the first `offset` bytes already on disk into the hash on a worker thread, so the
        // final digest covers the whole file.
        auto readBack = [hash, partial, offset] { hash->addFile(partial, offset); };
        co_await runOnWorkerThread(std::move(readBack));
    }

    QNetworkRequest request{QUrl(release.url)};
    // A compressed body would be decompressed silently and the offsets would stop matching.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("User-Agent", "Tavelo/" + m_setup.installedVersionText.toUtf8());
    if (resuming)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_setup.timeouts.download.count()));
    const ReplyHolder holder(m_setup.network->get(request));
    QNetworkReply *const reply = holder.reply;
    // Bounds memory: Qt buffers at most one chunk before it waits for reads.
    reply->setReadBufferSize(kReadChunk);
    armConnectTimeout(reply, m_setup.timeouts.connect);
    // The loop sleeps until new bytes arrive or the reply finishes.
    WakeUp wake;
    QObject::connect(reply, &QIODevice::readyRead, &wake, &WakeUp::wake);
    QObject::connect(reply, &QNetworkReply::finished, &wake, &WakeUp::wake);

    QFile file(partial);
    std::optional<int> status;
    bool accepted = false;
    qint64 received = 0;
    qint64 total = 0;
    std::optional<qint64> announced; // the body length the answer's head announced
    std::optional<QString> writeFailure;
    QByteArray chunk;
    while (holder.reply) {
        // The status is decided once, when the first bytes or the end of the final answer arrive.
        const bool answered = reply->bytesAvailable() > 0 || reply->isFinished();
        if (!status && answered) {
            // Decided on the first bytes of the final answer (after any redirect).
            const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            status = code.isValid() ? code.toInt() : 200;
            // Without an HTTP status the answer is not accepted; `status` is set anyway so this
            // block does not run again.
            accepted = code.isValid() && *status >= 200 && *status <= 399;
            // For example, a request sent with "Range: bytes=500-" that gets 200 instead of 206
            // writes the whole body over the file and hashes it from the start.
            if (accepted && resuming && *status != 206) {
                // The server ignored the range: the whole file comes again from its start.
                resuming = false;
                offset = 0;
                hash = std::make_shared<Sha256>();
            }
            bool lengthKnown = false;
            const qint64 contentLength = reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthKnown);
            if (lengthKnown && contentLength >= 0)
                announced = contentLength;
            // The published size wins; otherwise the total is offset plus the announced length,
            // such as 500 + 1500 = 2000 for a resumed answer; 0 means unknown, and no progress is
            // reported.
            total = release.size >= 1 ? release.size : (announced ? offset + *announced : 0);
        }
        while (reply->bytesAvailable() > 0) {
            chunk = reply->read(kReadChunk);
            // The reply is still drained so that it can finish.
            if (!accepted || writeFailure)
                continue; // an error page or a failed disk: read and dropped
            // The file is opened on the first accepted chunk: appended when resuming, truncated
            // otherwise.
            if (!file.isOpen()
                && !file.open(resuming ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
                writeFailure = file.errorString();
                continue;
            }
            if (file.write(chunk) != chunk.size()) {
                writeFailure = file.errorString();
                // Aborting ends the transfer, so the loop stops at the finished check.
                reply->abort();
                continue;
            }
            hash->addData(chunk);
            received += chunk.size();
            if (total >= 1 && onProgress)
                onProgress(std::clamp(double(offset + received) / double(total), 0.0, 1.0));
        }
        if (reply->isFinished())
            break;
        // The reply's own time-outs end a stalled transfer; this limit only bounds one wait.
        co_await wake.next(m_setup.timeouts.download + m_setup.timeouts.connect);
    }
    // What was written stays for a later resume, also after a failure.
    if (file.isOpen()) {
        file.flush();
        file.close();
    }
    if (!holder.reply)
        throw UpdateException(QStringLiteral("Download cancelled"));
    if (writeFailure)
        throw UpdateException(*writeFailure);
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An unaccepted status throws here, after the written bytes were closed.
    if (!code.isValid() || code.toInt() < 200 || code.toInt() > 399) {
        // A 416 on a resumed request means the server cannot serve that range, so the partial file
        // is removed and the next try starts from byte 0.
        if (askedToResume && code.isValid() && code.toInt() == 416)
            DownloadFolder::removeIfPresent(partial);
        throw UpdateException(reply->errorString(), code.isValid() ? std::optional<int>(code.toInt()) : std::nullopt);
    }
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateException(reply->errorString(), code.toInt());
    // Qt may end a reply without error when the server closed the connection before the
    // announced length: the bytes stay for a resume instead of failing the digest.
    if (announced && received < *announced)
        throw UpdateException(QString::fromLatin1(UpdateException::kIncomplete), code.toInt());
    // An accepted answer with no body bytes is rejected instead of producing a digest of an empty
    // transfer.
    if (received == 0)
        throw UpdateException(QString::fromLatin1(UpdateException::kEmptyResponse), code.toInt());
    // The hex digest covers the read-back prefix plus every byte written in this call.
    co_return hash->hexResult();
}

// Converts any std::exception thrown by download into the text from describeUpdateFailure, so
// callers do not need to catch.
QCoro::Task<DownloadOutcome> downloadCatching(UpdateService &service, AppRelease release,
                                              std::function<void(double)> onProgress)
{
    DownloadOutcome outcome;
    try {
        const QString file = co_await service.download(release, std::move(onProgress));
        outcome.file = file;
    } catch (const std::exception &error) {
        outcome.failure = describeUpdateFailure(error);
    }
    co_return outcome;
}
