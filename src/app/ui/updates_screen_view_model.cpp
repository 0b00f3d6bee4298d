#include "ui/updates_screen_view_model.h"

#include "core/clock.h"
#include "update/update_environment.h"
#include "update/update_exception.h"
#include "update/update_launcher.h"
#include "update/update_policy.h"
#include "update/update_service.h"
#include "update/update_texts.h"

#include <QHash>
#include <QJsonObject>

namespace {


// The downloaded artifacts, or none when the folder cannot be read (not reported).
QCoro::Task<QList<DownloadedArtifact>> listQuietly(UpdateService &service)
{
    QList<DownloadedArtifact> listed;
    try {
        const QList<DownloadedArtifact> artifacts = co_await service.downloadedArtifacts();
        listed = artifacts;
    } catch (const std::exception &) {
    }
    co_return listed;
}

std::optional<UpdatePolicy> policyOf(const QVariantMap &settings)
{
    try {
        return UpdatePolicy::fromSettings(QJsonObject::fromVariantMap(settings));
    } catch (const std::exception &) {
        return std::nullopt; // a non-boolean switch: the screen shows no window
    }
}

} // namespace

UpdatesScreenViewModel::UpdatesScreenViewModel(QObject *parent) : QObject(parent) {}

UpdatesScreenViewModel::~UpdatesScreenViewModel()
{
    close();
}

void UpdatesScreenViewModel::setServices(UpdateServices *services)
{
    if (m_services == services)
        return;
    m_services = services;
    emit inputsChanged();
}

void UpdatesScreenViewModel::setSettings(const QVariantMap &settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    emit inputsChanged();
    emit changed();
}

void UpdatesScreenViewModel::setLocale(const QString &locale)
{
    const UpdateLabels labels = UpdateLabels::forLocale(locale);
    if (labels.language() == m_labels.language())
        return;
    m_labels = labels;
    emit inputsChanged();
    emit changed();
}

void UpdatesScreenViewModel::componentComplete()
{
    load();
}

void UpdatesScreenViewModel::close()
{
    m_closed = true;
}

std::unique_ptr<UpdateService> UpdatesScreenViewModel::createService() const
{
    if (!m_services || !m_services->environment())
        return nullptr;
    return m_services->environment()->createService();
}

// ---- What the screen shows ----

QString UpdatesScreenViewModel::message() const
{
    return m_message ? m_message->render(m_labels) : QString();
}

QString UpdatesScreenViewModel::installStep() const
{
    return m_installStep ? m_installStep->render(m_labels) : QString();
}

QString UpdatesScreenViewModel::installedText() const
{
    return m_installed ? m_installed->version : QStringLiteral("—");
}

QString UpdatesScreenViewModel::latestText() const
{
    return m_latest ? m_latest->displayVersion() : QStringLiteral("—");
}

bool UpdatesScreenViewModel::hasUpdate() const
{
    return m_installed && m_latest && UpdateService::isNewer(*m_latest, *m_installed);
}

bool UpdatesScreenViewModel::windowVisible() const
{
    const std::optional<UpdatePolicy> policy = policyOf(m_settings);
    return policy && policy->hasWindow();
}

QString UpdatesScreenViewModel::windowText() const
{
    const std::optional<UpdatePolicy> policy = policyOf(m_settings);
    if (!policy || !policy->hasWindow())
        return {};
    return *policy->windowStart + QStringLiteral(" — ") + *policy->windowEnd;
}

std::optional<DownloadedArtifact> UpdatesScreenViewModel::artifactWithVersion(const QString &version) const
{
    for (const DownloadedArtifact &artifact : m_artifacts) {
        if (artifact.release.version == version)
            return artifact;
    }
    return std::nullopt;
}

std::optional<DownloadedArtifact> UpdatesScreenViewModel::pendingArtifact() const
{
    return m_latest ? artifactWithVersion(m_latest->version) : std::nullopt;
}

QString UpdatesScreenViewModel::status() const
{
    if (hasUpdate() && !pendingArtifact())
        return QStringLiteral("available");
    if (pendingArtifact())
        return QStringLiteral("pending");
    if (m_latest)
        return QStringLiteral("upToDate");
    return {};
}

QString UpdatesScreenViewModel::subtitle(const AppRelease &release) const
{
    const QTimeZone zone = m_services && m_services->environment() ? m_services->environment()->clock().localZone()
                                                                    : QTimeZone::systemTimeZone();
    return UpdateTexts::subtitle(release, zone);
}

QVariantMap UpdatesScreenViewModel::availableCard() const
{
    if (!m_latest)
        return {};
    const bool downloadingThis = m_busy && m_downloadingVersion == m_latest->version;
    return QVariantMap{
        {QStringLiteral("title"), m_labels.updateAvailable() + QStringLiteral(" · ") + m_labels.embedded(m_latest->displayVersion())},
        {QStringLiteral("notes"), m_latest->notes.value_or(QString()).trimmed()},
        {QStringLiteral("subtitle"), subtitle(*m_latest)},
        {QStringLiteral("progressVisible"), downloadingThis},
        {QStringLiteral("progress"), m_progress},
        {QStringLiteral("progressText"), UpdateTexts::percent(m_progress)},
        {QStringLiteral("buttonText"), downloadingThis ? m_labels.downloading() : m_labels.downloadAndInstall()},
        {QStringLiteral("buttonEnabled"), !downloadingThis},
    };
}

QVariantMap UpdatesScreenViewModel::pendingCard() const
{
    const std::optional<DownloadedArtifact> artifact = pendingArtifact();
    if (!artifact)
        return {};
    return QVariantMap{
        {QStringLiteral("title"), m_labels.downloadedFile() + QStringLiteral(" · ") + m_labels.embedded(artifact->release.displayVersion())},
        {QStringLiteral("subtitle"), subtitle(artifact->release)},
        {QStringLiteral("buttonText"), m_labels.installNow()},
        {QStringLiteral("buttonEnabled"), !m_busy},
    };
}

QVariantList UpdatesScreenViewModel::artifactCards() const
{
    QVariantList cards;
    for (const DownloadedArtifact &artifact : m_artifacts) {
        cards.append(QVariantMap{
            {QStringLiteral("title"), m_labels.downloadedFile() + QLatin1Char(' ') + m_labels.embedded(artifact.release.displayVersion())},
            {QStringLiteral("subtitle"), subtitle(artifact.release)},
            {QStringLiteral("deleteEnabled"), !m_busy},
            {QStringLiteral("installText"), m_labels.installAction()},
            {QStringLiteral("installEnabled"), !m_busy},
        });
    }
    return cards;
}

QVariantList UpdatesScreenViewModel::releaseCards() const
{
    QVariantList cards;
    for (const AppRelease &release : m_history) {
        // Installed is a matter of version text; build numbers are not compared.
        const bool installed = m_installed && release.version == m_installed->version;
        cards.append(QVariantMap{
            {QStringLiteral("title"), m_labels.versionPrefix() + QLatin1Char(' ') + m_labels.embedded(release.displayVersion())},
            {QStringLiteral("installed"), installed},
            {QStringLiteral("notes"), release.notes.value_or(QString()).trimmed()},
            {QStringLiteral("subtitle"), subtitle(release)},
            {QStringLiteral("buttonVisible"), !installed},
            {QStringLiteral("buttonText"), m_labels.installAction()},
            {QStringLiteral("buttonEnabled"), !m_busy},
        });
    }
    return cards;
}

// ---- Actions ----

void UpdatesScreenViewModel::load()
{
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
    m_pendingDeletion = m_artifacts.at(index);
    emit changed();
}

void UpdatesScreenViewModel::confirmDelete()
{
    if (!m_pendingDeletion)
        return;
    const DownloadedArtifact artifact = *m_pendingDeletion;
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
    if (!self || !shown())
        co_return;

    // The feed's record of a version replaces what a file name alone told about it.
    QHash<QString, AppRelease> byVersion;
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
        UpdateService::Progress onProgress = [self](double progress) {
            if (!self || !self->shown())
                return;
            self->m_progress = progress;
            emit self->changed();
        };
        const DownloadOutcome outcome = co_await downloadCatching(*service, release, std::move(onProgress));
        if (!self || !shown())
            co_return;
        if (!outcome.file) {
            m_busy = false;
            m_downloadingVersion.reset();
            m_message = UpdateMessage::plain(outcome.failure);
            emit changed();
            co_return;
        }
        file = outcome.file;
        const QList<DownloadedArtifact> listed = co_await listQuietly(*service);
        if (!self || !shown())
            co_return;
        m_artifacts = listed;
        m_downloadingVersion.reset();
        emit changed();
    }
    m_busy = false;
    co_await _installFile(*file, release);
}

QCoro::Task<> UpdatesScreenViewModel::_installArtifact(DownloadedArtifact artifact)
{
    const std::unique_ptr<UpdateService> service = beginBusy();
    if (!service)
        co_return;
    const QPointer<UpdatesScreenViewModel> self(this);
    bool verified = false;
    try {
        const bool acceptable = co_await service->verify(artifact.path, artifact.release);
        verified = acceptable;
    } catch (const std::exception &) {
    }
    if (!self || !shown())
        co_return;
    if (verified) {
        m_busy = false;
        co_await _installFile(artifact.path, artifact.release);
        co_return;
    }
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
    if (m_busy || m_closed || !m_services || !m_services->environment())
        co_return;
    const std::unique_ptr<UpdateService> service = createService();
    const QPointer<UpdatesScreenViewModel> self(this);
    UpdateLauncher &launcher = m_services->environment()->launcher();
    m_busy = true;
    m_message.reset();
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
        result.kind = LaunchResult::Kind::unsupported;
    }
    if (!self || !shown() || result.kind == LaunchResult::Kind::started)
        co_return; // started: the program is ending, the screen stays busy
    m_busy = false;
    m_installStep.reset();
    m_message = UpdateMessage::of(result);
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
