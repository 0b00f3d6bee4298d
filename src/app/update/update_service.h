#pragma once

#include "update/app_release.h"
#include "update/downloaded_artifact.h"
#include "update/installed_version.h"
#include "update/update_app_config.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class QNetworkAccessManager;
class UpdateService;

// A download whose failure is caught: the verified artifact, or the text shown for the failure.
struct DownloadOutcome
{
    std::optional<QString> file;
    QString failure;
};

// The terminal's link to the release feed: the newest release and the history, the installed
// version, downloads into the download folder (resumed with a byte range, verified by SHA-256,
// recorded in a JSON sidecar beside the file), and the listing and deletion of downloaded files.
// It keeps nothing between calls: make one whenever one is needed. It never sends credentials,
// and TLS certificates are always verified (nothing here turns that off).
//
// Operations are virtual so that tests of the gate and of the updates screen can script them.
class UpdateService
{
public:
    struct Timeouts
    {
        std::chrono::milliseconds connect{10000};
        std::chrono::milliseconds receive{30000};
        // Inactivity limit while a release file downloads.
        std::chrono::milliseconds download{300000};
    };

    struct Setup
    {
        QString baseUrl; // one trailing "/" is removed
        UpdateAppConfig config;
        QString downloadDir;
        // The program's version text ("0.3.86+93") and build-number text.
        QString installedVersionText;
        QString installedBuildText;
        QNetworkAccessManager *network = nullptr; // long-lived, shared
        const Clock *clock = nullptr;             // date of the sidecars; the system's when null
        Timeouts timeouts;
    };

    using Progress = std::function<void(double)>;

    explicit UpdateService(Setup setup);
    virtual ~UpdateService();
    UpdateService(const UpdateService &) = delete;
    UpdateService &operator=(const UpdateService &) = delete;

    // The newest published release, or nothing (also on 404 and on a body that is not a release
    // object). Other failures reach the caller.
    virtual QCoro::Task<std::optional<AppRelease>> check();
    // The published releases in the server's order (empty on 404 and on a body that is not an
    // object). Other failures reach the caller.
    virtual QCoro::Task<QList<AppRelease>> history();
    [[nodiscard]] virtual InstalledVersion currentVersion() const;
    // Newer by version, or by build number when both builds are known and versions are equal.
    [[nodiscard]] static bool isNewer(const AppRelease &release, const InstalledVersion &installed);

    // Where the release's file is kept: prefix, "-", display version made safe, extension.
    [[nodiscard]] QString artifactFile(const AppRelease &release) const;
    // The artifact path when that file exists with the release's size (not hashed).
    virtual QCoro::Task<std::optional<QString>> existingArtifact(AppRelease release);
    // Downloads (or resumes, or reuses) the release's file and returns the verified artifact.
    // Two downloads of one artifact never run at once in this process: the second waits for
    // the first and then finds the finished file.
    virtual QCoro::Task<QString> download(AppRelease release, Progress onProgress);
    // True when the file exists and, with a published digest, has that digest.
    virtual QCoro::Task<bool> verify(QString file, AppRelease release);
    // The downloaded artifacts, highest version first.
    virtual QCoro::Task<QList<DownloadedArtifact>> downloadedArtifacts();
    // Deletes the artifact's file, sidecar and partial file (only inside the download folder).
    virtual QCoro::Task<> deleteArtifact(DownloadedArtifact artifact);

    [[nodiscard]] QString downloadDir() const { return m_setup.downloadDir; }
    [[nodiscard]] const UpdateAppConfig &config() const { return m_setup.config; }

    // "/api/v1/apps/<application>/windows/<endpoint>" below the base URL.
    [[nodiscard]] QString feedUrl(const QString &endpoint) const;

protected:
    // Fetches the rest of the release's file into the partial file, from offset on, and returns
    // the digest of the whole partial file once it is complete.
    QCoro::Task<QString> _downloadToPart(AppRelease release, QString partial, qint64 offset, Progress onProgress);
    QCoro::Task<QString> _digest(QString file);
    [[nodiscard]] std::optional<DownloadedArtifact> _artifactFromSidecar(const QString &sidecarPath) const;
    [[nodiscard]] std::optional<DownloadedArtifact> _inferredArtifact(const QString &path) const;

private:
    // The JSON body of a feed endpoint; nothing on 404.
    QCoro::Task<std::optional<QJsonDocument>> fetchFeed(QString endpoint);
    [[nodiscard]] QList<DownloadedArtifact> scanDownloadDir(bool removeLeftovers) const;
    [[nodiscard]] bool insideDownloadDir(const QString &path) const;
    [[nodiscard]] QByteArray sidecarFor(const AppRelease &release, qint64 size) const;

    Setup m_setup;
};

// Downloads the release and catches any failure into its text (what the banner and the screen
// show).
QCoro::Task<DownloadOutcome> downloadCatching(UpdateService &service, AppRelease release,
                                              std::function<void(double)> onProgress);
