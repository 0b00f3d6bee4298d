/*
 * Carries out the updates screen's actions: loading versions, installing the latest release, a
 * downloaded file or an older release, and deleting files. The public slots only check indexes and
 * the busy flag, then start a coroutine that creates its own UpdateService. After each await, a
 * coroutine stops if the object is gone or no longer shown. beginBusy sets m_busy; the install
 * paths clear it just before _installFile, which refuses to start while it is set and then sets it
 * again for the launch.
 */
#include "ui/updates_screen_view_model.h"

#include "update/update_environment.h"
#include "update/update_launcher.h"
#include "update/update_service.h"

#include <QHash>

namespace {

// The downloaded artifacts, or none when the folder cannot be read (not reported).
QCoro::Task<QList<DownloadedArtifact>> listQuietly(UpdateService &service)
{
    // Declared outside the try, so a failing listing leaves it empty.
    QList<DownloadedArtifact> listed;
    try {
        const QList<DownloadedArtifact> artifacts = co_await service.downloadedArtifacts();
        listed = artifacts;
    } catch (const std::exception &) { }
    co_return listed;
}

} // namespace

void UpdatesScreenViewModel::load()
{
    // After close, loads are ignored.
    if (!m_closed)
        _load();
}

void UpdatesScreenViewModel::installLatest()
{
    if (m_latest && !m_busy)
        _install(*m_latest);
}

void UpdatesScreenViewModel::installPending()
{
    const std::optional<DownloadedArtifact> artifact = pendingArtifact();
    if (artifact && !m_busy)
        _installArtifact(*artifact);
}

void UpdatesScreenViewModel::installArtifact(int index)
{
    if (index >= 0 && index < m_artifacts.size() && !m_busy)
        _installArtifact(m_artifacts.at(index));
}

void UpdatesScreenViewModel::installRelease(int index)
{
    if (index < 0 || index >= m_history.size() || m_busy)
        return;
    // A history release installs from a downloaded file with the same version text when one
    // exists; otherwise it is downloaded.
    const AppRelease release = m_history.at(index);
    const std::optional<DownloadedArtifact> artifact = artifactWithVersion(release.version);
    if (artifact)
        _installArtifact(*artifact);
    else
        _install(release);
}

void UpdatesScreenViewModel::requestDelete(int index)
{
    if (index < 0 || index >= m_artifacts.size() || m_busy)
        return;
    // Deletion takes two steps. The artifact itself is kept, not its index, until confirmDelete or
    // cancelDelete, so a reload in between cannot shift the target.
    m_pendingDeletion = m_artifacts.at(index);
    emit changed();
}

void UpdatesScreenViewModel::confirmDelete()
{
    if (!m_pendingDeletion)
        return;
    const DownloadedArtifact artifact = *m_pendingDeletion;
    // Cleared before the delete starts, so the confirmation closes at once and a second confirm
    // does nothing.
    m_pendingDeletion.reset();
    emit changed();
    _deleteArtifact(artifact);
}

void UpdatesScreenViewModel::cancelDelete()
{
    if (!m_pendingDeletion)
        return;
    m_pendingDeletion.reset();
    emit changed();
}

QCoro::Task<> UpdatesScreenViewModel::_load()
{
    const std::unique_ptr<UpdateService> service = createService();
    if (!service || m_closed)
        co_return;
    const QPointer<UpdatesScreenViewModel> self(this);
    m_loading = true;
    m_message.reset();
    emit changed();

    // The three feed reads fail independently. Any failure sets the checkFailed message, yet the
    // other results are still stored and shown.
    bool failed = false;
    std::optional<InstalledVersion> installed;
    std::optional<AppRelease> latest;
    QList<AppRelease> history;
    QList<DownloadedArtifact> artifacts;
    try {
        installed = service->currentVersion();
    } catch (const std::exception &) {
        failed = true;
    }
    try {
        const std::optional<AppRelease> found = co_await service->check();
        latest = found;
    } catch (const std::exception &) {
        failed = true;
    }
    try {
        const QList<AppRelease> published = co_await service->history();
        history = published;
    } catch (const std::exception &) {
        failed = true;
    }
    const QList<DownloadedArtifact> listed = co_await listQuietly(*service);
    artifacts = listed;
    // If the screen closed or was destroyed while loading, nothing is stored.
    if (!self || !shown())
        co_return;

    // The feed's record of a version replaces what a file name alone told about it.
    QHash<QString, AppRelease> byVersion;
    // latest is inserted after history, so its record wins for a version in both. For example, a
    // file named for 2.1.0 takes the notes and url of the 2.1.0 record.
    for (const AppRelease &release : history)
        byVersion.insert(release.version, release);
    if (latest)
        byVersion.insert(latest->version, *latest);
    for (DownloadedArtifact &artifact : artifacts) {
        const auto known = byVersion.constFind(artifact.release.version);
        if (known != byVersion.cend())
            artifact.release = *known;
    }
    m_installed = installed;
    m_latest = latest;
    m_history = history;
    m_artifacts = artifacts;
    m_loading = false;
    if (failed)
        m_message = UpdateMessage::label(QStringLiteral("checkFailed"));
    else
        m_message.reset();
    emit changed();
}

std::unique_ptr<UpdateService> UpdatesScreenViewModel::beginBusy()
{
    // Returns null and leaves the state unchanged when already busy, closed or without services;
    // every caller then returns.
    std::unique_ptr<UpdateService> service = m_busy || m_closed ? nullptr : createService();
    if (!service)
        return nullptr;
    // Busy at once, so that a second tap meanwhile does nothing.
    m_busy = true;
    emit changed();
    return service;
}

QCoro::Task<> UpdatesScreenViewModel::_install(AppRelease release)
{
    const std::unique_ptr<UpdateService> service = beginBusy();
    if (!service)
        co_return;
    const QPointer<UpdatesScreenViewModel> self(this);

    std::optional<QString> file;
    try {
        // A file already held for the release is verified first. A failed verification deletes it
        // so the release is downloaded again, and any exception in these steps also falls back to
        // downloading.
        const std::optional<QString> existing = co_await service->existingArtifact(release);
        file = existing;
        if (file) {
            const bool verified = co_await service->verify(*file, release);
            if (!verified) {
                const DownloadedArtifact broken{release, *file, 0};
                co_await service->deleteArtifact(broken);
                file.reset();
            }
        }
    } catch (const std::exception &) {
        file.reset();
    }
    if (!self || !shown())
        co_return;

    if (!file) {
        m_downloadingVersion = release.version;
        m_progress = 0;
        m_message.reset();
        emit changed();
        // Captures only the QPointer, so progress reported after the screen closes or the object
        // is gone changes nothing.
        UpdateService::Progress onProgress = [self](double progress) {
            if (!self || !self->shown())
                return;
            self->m_progress = progress;
            emit self->changed();
        };
        const DownloadOutcome outcome = co_await downloadCatching(*service, release, std::move(onProgress));
        if (!self || !shown())
            co_return;
        // Without a file, the outcome's failure text is shown as a plain message and the screen
        // leaves busy.
        if (!outcome.file) {
            m_busy = false;
            m_downloadingVersion.reset();
            m_message = UpdateMessage::plain(outcome.failure);
            emit changed();
            co_return;
        }
        file = outcome.file;
        // Reloads the list so the new file shows.
        const QList<DownloadedArtifact> listed = co_await listQuietly(*service);
        if (!self || !shown())
            co_return;
        m_artifacts = listed;
        m_downloadingVersion.reset();
        emit changed();
    }
    // Must be cleared first: _installFile returns at once while m_busy is set.
    m_busy = false;
    co_await _installFile(*file, release);
}

QCoro::Task<> UpdatesScreenViewModel::_installArtifact(DownloadedArtifact artifact)
{
    const std::unique_ptr<UpdateService> service = beginBusy();
    if (!service)
        co_return;
    const QPointer<UpdatesScreenViewModel> self(this);
    // A verification that throws counts as failed.
    bool verified = false;
    try {
        const bool acceptable = co_await service->verify(artifact.path, artifact.release);
        verified = acceptable;
    } catch (const std::exception &) { }
    if (!self || !shown())
        co_return;
    if (verified) {
        m_busy = false;
        co_await _installFile(artifact.path, artifact.release);
        co_return;
    }
    // A file that fails verification is deleted, the list is reloaded and corruptDownload is
    // shown. Then _install downloads the release again when it has a url.
    try {
        co_await service->deleteArtifact(artifact);
    } catch (const std::exception &) {
        // What could not be deleted shows again in the list.
    }
    const QList<DownloadedArtifact> listed = co_await listQuietly(*service);
    if (!self || !shown())
        co_return;
    m_busy = false;
    m_artifacts = listed;
    m_message = UpdateMessage::label(QStringLiteral("corruptDownload"));
    emit changed();
    if (!artifact.release.url.isEmpty())
        co_await _install(artifact.release);
}

QCoro::Task<> UpdatesScreenViewModel::_installFile(QString file, AppRelease release)
{
    // Returns without effect while busy, closed or without an environment; the callers clear
    // m_busy just before calling it.
    if (m_busy || m_closed || !m_services || !m_services->environment())
        co_return;
    const std::unique_ptr<UpdateService> service = createService();
    const QPointer<UpdatesScreenViewModel> self(this);
    UpdateLauncher &launcher = m_services->environment()->launcher();
    m_busy = true;
    m_message.reset();
    // The step shows finishingWork until the launcher calls onWorkFinished, which switches it to
    // openingInstaller.
    m_installStep = UpdateMessage::label(QStringLiteral("finishingWork"));
    emit changed();
    LaunchResult result;
    std::function<void()> onWorkFinished = [self] {
        if (!self || !self->shown())
            return;
        self->m_installStep = UpdateMessage::label(QStringLiteral("openingInstaller"));
        emit self->changed();
    };
    try {
        result = co_await launcher.launch(*service, file, release, std::move(onWorkFinished));
    } catch (const std::exception &) {
        // Any exception from the launcher is reported as unsupported.
        result.kind = LaunchResult::Kind::unsupported;
    }
    if (!self || !shown() || result.kind == LaunchResult::Kind::started)
        co_return; // started: the program is ending, the screen stays busy
    m_busy = false;
    m_installStep.reset();
    m_message = UpdateMessage::of(result);
    // For a corrupt result, the file list is reloaded before the message shows.
    if (result.kind == LaunchResult::Kind::corrupt) {
        const QList<DownloadedArtifact> listed = co_await listQuietly(*service);
        if (!self || !shown())
            co_return;
        m_artifacts = listed;
    }
    emit changed();
}

QCoro::Task<> UpdatesScreenViewModel::_deleteArtifact(DownloadedArtifact artifact)
{
    // Deletion does not go through beginBusy. Afterwards a full _load rebuilds every list, which
    // also brings back a file that could not be deleted.
    const std::unique_ptr<UpdateService> service = createService();
    if (!service || m_closed)
        co_return;
    const QPointer<UpdatesScreenViewModel> self(this);
    try {
        co_await service->deleteArtifact(artifact);
    } catch (const std::exception &) {
        // What could not be deleted shows again in the list.
    }
    if (self && shown())
        co_await _load();
}
