/*
 * Holds the updates screen's inputs and turns the stored results into what QML displays. Setters
 * emit inputsChanged, and also changed where displayed text depends on them. Each display getter
 * is computed on read from the installed, latest, history and artifact members, the busy state and
 * the labels. Loading starts when the QML component completes, and close only sets a flag that the
 * actions check.
 */
#include "ui/updates_screen_view_model.h"

#include "core/clock.h"
#include "update/update_environment.h"
#include "update/update_exception.h"
#include "update/update_policy.h"
#include "update/update_service.h"
#include "update/update_texts.h"

#include <QJsonObject>

namespace {

std::optional<UpdatePolicy> policyOf(const QVariantMap &settings)
{
    try {
        // A failed parse gives no policy, which hides the window instead of failing the property
        // read.
        return UpdatePolicy::fromSettings(QJsonObject::fromVariantMap(settings));
    } catch (const std::exception &) {
        return std::nullopt; // a non-boolean switch: the screen shows no window
    }
}

} // namespace

UpdatesScreenViewModel::UpdatesScreenViewModel(QObject *parent) : QObject(parent)
{ }

UpdatesScreenViewModel::~UpdatesScreenViewModel()
{
    // close only sets the flag; a running coroutine sees its QPointer become null once this object
    // is gone.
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
    // changed is emitted too because windowVisible and windowText are derived from the settings.
    emit inputsChanged();
    emit changed();
}

void UpdatesScreenViewModel::setLocale(const QString &locale)
{
    // Compared by resolved language, so a new locale string that yields the same language emits
    // nothing.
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
    // Never reset. Once closed, load, beginBusy, _installFile and _deleteArtifact start nothing.
    m_closed = true;
}

std::unique_ptr<UpdateService> UpdatesScreenViewModel::createService() const
{
    // Each call returns a new service owned by the caller, or null without services or
    // environment.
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
    // Needs both versions; UpdateService::isNewer decides the order.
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
    // Formatted as the start and end joined by a dash, from the parsed policy.
    return *policy->windowStart + QStringLiteral(" — ") + *policy->windowEnd;
}

std::optional<DownloadedArtifact> UpdatesScreenViewModel::artifactWithVersion(const QString &version) const
{
    // The first artifact with this exact version text wins.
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
    // Checked in order. A newer latest without a downloaded file gives "available". A downloaded
    // file for latest gives "pending", even when latest is not newer. Any other known latest gives
    // "upToDate", and no latest gives "".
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
    // Dates use the environment clock's local zone, or the system zone when no environment is set.
    const QTimeZone zone = m_services && m_services->environment() ? m_services->environment()->clock().localZone()
                                                                   : QTimeZone::systemTimeZone();
    return UpdateTexts::subtitle(release, zone);
}

QVariantMap UpdatesScreenViewModel::availableCard() const
{
    if (!m_latest)
        return {};
    // Progress shows on this card only while the busy download is of the latest version;
    // downloading an older release leaves the card idle.
    const bool downloadingThis = m_busy && m_downloadingVersion == m_latest->version;
    return QVariantMap{
        {QStringLiteral("title"),
         m_labels.updateAvailable() + QStringLiteral(" · ") + m_labels.embedded(m_latest->displayVersion())},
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
        {QStringLiteral("title"),
         m_labels.downloadedFile() + QStringLiteral(" · ") + m_labels.embedded(artifact->release.displayVersion())},
        {QStringLiteral("subtitle"), subtitle(artifact->release)},
        {QStringLiteral("buttonText"), m_labels.installNow()},
        {QStringLiteral("buttonEnabled"), !m_busy},
    };
}

QVariantList UpdatesScreenViewModel::artifactCards() const
{
    // One card per artifact in m_artifacts order, so a card's index is the index that
    // installArtifact and requestDelete take.
    QVariantList cards;
    for (const DownloadedArtifact &artifact : m_artifacts) {
        cards.append(QVariantMap{
            {QStringLiteral("title"),
             m_labels.downloadedFile() + QLatin1Char(' ') + m_labels.embedded(artifact.release.displayVersion())},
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
    // Card order matches m_history, which installRelease indexes.
    for (const AppRelease &release : m_history) {
        // Installed is a matter of version text; build numbers are not compared.
        const bool installed = m_installed && release.version == m_installed->version;
        cards.append(QVariantMap{
            {QStringLiteral("title"),
             m_labels.versionPrefix() + QLatin1Char(' ') + m_labels.embedded(release.displayVersion())},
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
