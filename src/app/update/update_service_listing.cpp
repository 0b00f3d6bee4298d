/*
 * Lists and deletes the files in the download folder. downloadedArtifacts runs scanDownloadDir on
 * a worker thread. Each file named with the artifact prefix is described either by its JSON
 * sidecar or, lacking one, by a version inferred from its name; partial files and files that have
 * a sidecar are skipped. The list is sorted highest version first. Leftover temporary files from
 * sidecar writes are removed only while no download runs in this process. deleteArtifact takes the
 * same per-artifact mutex as download, so it never removes files from under a running download.
 */
#include "update/update_service.h"

#include "core/async_mutex.h"
#include "core/run_on_worker_thread.h"
#include "models/json_format_exception.h"
#include "update/download_folder.h"
#include "update/version_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// A sidecar is a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 kSidecarLimit = qint64(1) << 20;

// The temporary file of a durable write of a sidecar ("." + name + ".tmp-…" here, name +
// ".tmp-…" on Windows).
bool isLeftoverTemporary(const QString &name, const QString &namePrefix)
{
    const bool ours = name.startsWith(namePrefix) || name.startsWith(QLatin1Char('.') + namePrefix);
    return ours && name.contains(QLatin1String(".json.tmp-"));
}

} // namespace

std::optional<DownloadedArtifact> UpdateService::_artifactFromSidecar(const QString &sidecarPath) const
{
    // Removes the five characters of ".json" to get the artifact path beside the sidecar.
    const QString artifactPath = sidecarPath.chopped(int(qstrlen(".json")));
    QFile sidecar(sidecarPath);
    // The sidecar counts only when its artifact file exists and the sidecar is small enough to be
    // one of ours.
    if (!QFileInfo(artifactPath).isFile() || sidecar.size() > kSidecarLimit || !sidecar.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(sidecar.readAll());
    const QJsonValue release = document.object().value(QLatin1String("release"));
    // object() on a non-object document gives an empty object, so both checks are needed before
    // the release is read.
    if (!document.isObject() || !release.isObject())
        return std::nullopt;
    try {
        // The size is the artifact's current length on disk, not the size recorded in the sidecar.
        return DownloadedArtifact{AppRelease::fromFeed(release.toObject()), artifactPath,
                                  DownloadFolder::fileLength(artifactPath)};
    } catch (const JsonFormatException &) {
        return std::nullopt;
    }
}

std::optional<DownloadedArtifact> UpdateService::_inferredArtifact(const QString &path) const
{
    // Skips the prefix and the "-"; for example, with prefix "app", "app-update-1.2.0.exe" leaves
    // "update-1.2.0.exe", which becomes "update-1.2.0" and then "1.2.0".
    QString rest = QFileInfo(path).fileName().mid(m_setup.config.artifactPrefix.size() + 1);
    bool known = false;
    // ".tar.gz" is tried first so it is removed as a whole; any other extension makes the file
    // unknown.
    for (const QLatin1String extension : {QLatin1String(".tar.gz"), QLatin1String(".apk"), QLatin1String(".exe")}) {
        if (rest.endsWith(extension)) {
            rest.chop(extension.size());
            known = true;
            break;
        }
    }
    if (!known)
        return std::nullopt;
    if (rest.startsWith(QLatin1String("update-")))
        rest.remove(0, int(qstrlen("update-")));
    // A name whose rest is no version ("tavelo-setup.exe") is not one of our downloads.
    if (!VersionText::isVersion(rest))
        return std::nullopt;
    AppRelease release;
    release.application = m_setup.config.applicationId;
    release.platform = QLatin1String(UpdateAppConfig::kPlatform);
    release.version = rest;
    // An inferred artifact carries only application, platform and version, with size 0.
    return DownloadedArtifact{release, path, 0};
}

QList<DownloadedArtifact> UpdateService::scanDownloadDir(bool removeLeftovers) const
{
    QList<DownloadedArtifact> artifacts;
    const QDir folder(m_setup.downloadDir);
    if (m_setup.downloadDir.isEmpty() || !folder.exists())
        return artifacts;
    const QString namePrefix = m_setup.config.artifactPrefix + QLatin1Char('-');
    // Hidden files are included so dot-prefixed temporaries are found; symbolic links are never
    // listed; the name order is kept for equal versions by the stable sort below.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const QString path = m_setup.downloadDir + QLatin1Char('/') + name;
        // What a crash left of a sidecar's durable write goes when nothing is being written.
        if (removeLeftovers && isLeftoverTemporary(name, namePrefix)) {
            QFile::remove(path);
            continue;
        }
        if (!name.startsWith(namePrefix))
            continue;
        std::optional<DownloadedArtifact> artifact;
        if (name.endsWith(QLatin1String(".json")))
            artifact = _artifactFromSidecar(path);
        else if (name.endsWith(QLatin1String(".part")) || QFileInfo::exists(path + QStringLiteral(".json")))
            continue; // a partial download, or a file its sidecar stands for
        else
            artifact = _inferredArtifact(path);
        if (artifact)
            artifacts.append(*artifact);
    }
    std::stable_sort(artifacts.begin(), artifacts.end(), [](const DownloadedArtifact &a, const DownloadedArtifact &b) {
        return VersionText::compare(a.release.version, b.release.version) > 0;
    });
    return artifacts;
}

QCoro::Task<QList<DownloadedArtifact>> UpdateService::downloadedArtifacts()
{
    // The scan uses `this` on a worker thread, so the service must stay alive until the awaited
    // scan returns.
    const UpdateService *self = this;
    // The counter is read before the scan starts, so a download that starts during the scan does
    // not stop leftover removal.
    const bool removeLeftovers = DownloadFolder::runningDownloads() == 0;
    auto scan = [self, removeLeftovers] { return self->scanDownloadDir(removeLeftovers); };
    const QList<DownloadedArtifact> artifacts = co_await runOnWorkerThread(std::move(scan));
    co_return artifacts;
}

QCoro::Task<> UpdateService::deleteArtifact(DownloadedArtifact artifact)
{
    // Paths come from this folder's own listing; anything else is left alone.
    if (!insideDownloadDir(artifact.path))
        co_return;
    // This waits for any running download of this artifact to finish before deleting.
    const AsyncMutex::Lock lock = co_await DownloadFolder::artifactMutex(artifact.path).lock();
    // The file, its sidecar and its partial download are removed in turn, and each one may already
    // be absent.
    DownloadFolder::removeIfPresent(artifact.path);
    DownloadFolder::removeIfPresent(artifact.path + QStringLiteral(".json"));
    DownloadFolder::removeIfPresent(artifact.path + QStringLiteral(".part"));
}
