/*
 * Runs the update banner's lifecycle as coroutines that share one State. A check comes from
 * start(), the period timer, a return to the foreground or new settings. It first picks up a
 * verified file left by an earlier run, then asks the feed for a newer release and decides whether
 * to hold it. A held release is downloaded at once, or, when urgent, after a one-second countdown,
 * and install() hands the file to the environment's launcher. Each coroutine keeps a QPointer to
 * the gate and re-checks it and shown() after every co_await, so a gate deleted or closed
 * meanwhile drops the result. start() must come first, close() is final, and every state change
 * emits changed().
 */
#include "update/update_gate.h"

#include "core/clock.h"
#include "core/interval_timer.h"
#include "update/downloaded_artifact.h"
#include "update/update_environment.h"
#include "update/update_exception.h"
#include "update/update_policy.h"
#include "update/update_service.h"

#include <algorithm>
#include <exception>

namespace {

// The countdown of an urgent release: its seconds limited to 10..600; none for others.
qint64 countdownFor(const AppRelease &release)
{
    // Worked values: an urgent release asking for 5 s counts 10, 900 s counts 600, 120 s stays
    // 120. A non-urgent release gets 0.
    return release.urgent ? std::clamp<qint64>(release.urgentCountdownSeconds, 10, 600) : 0;
}

// considerRelease uses this to recognise the release it already holds when the feed lists it
// again.
bool sameBuild(const AppRelease &a, const AppRelease &b)
{
    // Both fields must match; the same version with another build number counts as a different
    // release.
    return a.version == b.version && a.buildNumber == b.buildNumber;
}

} // namespace

UpdateGate::UpdateGate(UpdateEnvironment &environment, QObject *parent) : QObject(parent), m_environment(&environment)
{ }

UpdateGate::~UpdateGate()
{
    // Closing here stops both timers and the foreground subscription, so no tick or signal reaches
    // a gate being destroyed.
    close();
}

void UpdateGate::start()
{
    // start() runs at most once, never after close(), and not at all when the environment is gone.
    if (m_started || m_closed || !m_environment)
        return;
    m_started = true;
    // The connection is stored so that close() can end it.
    m_foreground = connect(m_environment, &UpdateEnvironment::foregroundReturned, this, [this] { _check(); });
    m_checkTimer = m_environment->createTimer(this);
    connect(m_checkTimer, &IntervalTimer::tick, this, [this] { _check(); });
    m_countdownTimer = m_environment->createTimer(this);
    connect(m_countdownTimer, &IntervalTimer::tick, this, &UpdateGate::_tick);
    // The first check runs at once instead of waiting the 900 s of kCheckPeriod.
    _check();
    m_checkTimer->start(kCheckPeriod);
}

void UpdateGate::close()
{
    if (m_closed)
        return;
    // m_closed is never cleared, so shown() stays false and every later result is dropped.
    m_closed = true;
    disconnect(m_foreground);
    if (m_checkTimer)
        m_checkTimer->stop();
    stopCountdown();
}

void UpdateGate::setSettings(const QJsonObject &settings)
{
    // QJsonObject compares key by key, so an identical object starts no check. Before start() the
    // settings are only stored, and start()'s first check uses them.
    if (settings == m_settings)
        return;
    m_settings = settings;
    if (m_started)
        _check();
}

void UpdateGate::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit changed();
}

void UpdateGate::setLabels(const UpdateLabels &labels)
{
    // Only the language is compared: new labels in the same language are ignored.
    if (labels.language() == m_labels.language())
        return;
    m_labels = labels;
    emit changed();
}

bool UpdateGate::countdownRunning() const
{
    return m_countdownTimer && m_countdownTimer->isActive();
}

bool UpdateGate::checkTimerRunning() const
{
    return m_checkTimer && m_checkTimer->isActive();
}

void UpdateGate::startCountdown()
{
    if (m_countdownTimer)
        m_countdownTimer->start(kTickPeriod);
}

void UpdateGate::stopCountdown()
{
    if (m_countdownTimer)
        m_countdownTimer->stop();
}

QString UpdateGate::errorText() const
{
    return m_state.error ? m_state.error->render(m_labels) : QString();
}

QString UpdateGate::bannerMessage() const
{
    // The order of the tests sets precedence. An error hides progress, and finishingWork is tested
    // before installing because both are set together and finishingWork is cleared first. The
    // banner therefore reads "finishing work" first, then "opening installer".
    if (!m_state.release)
        return {};
    if (m_state.error)
        return errorText();
    if (m_state.downloading)
        return m_labels.downloading();
    if (m_state.finishingWork)
        return m_labels.finishingWork();
    if (m_state.installing)
        return m_labels.openingInstaller();
    if (m_state.file)
        return m_labels.versionPrefix() + QLatin1Char(' ') + m_labels.embedded(m_state.release->displayVersion())
            + QStringLiteral(" — ") + m_labels.installNow();
    // An urgent release without a file shows the seconds left, for example 42.
    if (m_state.release->urgent)
        return m_labels.urgentBody(m_state.remaining);
    return m_labels.updateAvailable();
}

// ---- Check ----

QCoro::Task<> UpdateGate::_check()
{
    // One check at a time, and none while a download or installation runs, so a check can never
    // reset the state under them.
    if (m_closed || !m_environment || m_state.checking || m_state.downloading || m_state.installing)
        co_return;
    const QPointer<UpdateGate> self(this);
    m_state.checking = true;
    // The service lives until this coroutine ends, which keeps the reference passed to runCheck
    // valid across its awaits.
    const std::unique_ptr<UpdateService> service = m_environment->createService();
    try {
        co_await runCheck(*service);
    } catch (const std::exception &) {
        // Reading the version, the earlier downloads or the feed failed, or the settings are
        // malformed: the check ends without effect; the timer, the foreground or new settings
        // bring the next one.
    }
    // The flag is cleared whether the check succeeded or threw, unless the gate itself is gone.
    if (self)
        self->m_state.checking = false;
}

QCoro::Task<> UpdateGate::runCheck(UpdateService &service)
{
    const QPointer<UpdateGate> self(this);
    const InstalledVersion installed = service.currentVersion();
    // A file from an earlier run is held before the feed is read, so considerRelease then sees the
    // same build and does not download it again.
    co_await _restorePending(service, installed);
    if (!self || !shown())
        co_return;
    const std::optional<AppRelease> found = co_await service.check();
    if (!self || !shown())
        co_return;
    // Only a release strictly newer than the installed one is considered.
    if (found && UpdateService::isNewer(*found, installed)) {
        co_await considerRelease(service, *found);
        co_return;
    }
    // A held file stays offered even when the feed no longer lists a newer release.
    if (!m_state.file && !m_state.installing)
        _reset();
}

QCoro::Task<> UpdateGate::considerRelease(UpdateService &service, AppRelease found)
{
    const QPointer<UpdateGate> self(this);
    if (m_state.release && sameBuild(*m_state.release, found)) {
        // The same release again: a download that failed is tried once more.
        if (!m_state.file && !m_state.downloading && m_state.error) {
            // Each check that finds the same release with a failed download grants one new
            // attempt.
            m_state.error.reset();
            _download();
        }
        co_return;
    }
    // The found release is expressed as an installed version so that isNewer can compare it with
    // the held one.
    const InstalledVersion foundVersion{found.version, found.buildNumber};
    if (m_state.release && UpdateService::isNewer(*m_state.release, foundVersion))
        co_return; // what is held is newer than what the feed says
    if (m_state.release) {
        // An older release is held: its file is deleted and its countdown ends.
        if (m_state.file) {
            // The older file is deleted before the new release replaces it in the state.
            const DownloadedArtifact older{*m_state.release, *m_state.file, 0};
            co_await service.deleteArtifact(older);
            if (!self || !shown())
                co_return;
        }
        _reset();
    }
    if (!found.urgent) {
        // The policy and its time window apply only to ordinary releases; an urgent one skips
        // them.
        const UpdatePolicy policy = UpdatePolicy::fromSettings(m_settings); // malformed: no effect
        if (!policy.autoUpdateEnabled || !policy.isWithinWindow(m_environment->clock()))
            co_return;
    }
    // A release without a published digest could never be started: the updates screen lists it,
    // the banner does not offer it.
    if (found.expectedDigest().isEmpty())
        co_return;
    // Held without a file; hold() sets the remaining seconds that the countdown starts from.
    hold(found, std::nullopt);
    if (found.urgent)
        startCountdown();
    else
        _download();
}

QCoro::Task<> UpdateGate::_restorePending(UpdateService &service, InstalledVersion installed)
{
    const QPointer<UpdateGate> self(this);
    const QList<DownloadedArtifact> artifacts = co_await service.downloadedArtifacts();
    if (!self || !shown())
        co_return;
    std::optional<DownloadedArtifact> candidate;
    for (const DownloadedArtifact &artifact : artifacts) {
        // Files not newer than the installed version, such as the release now running, are
        // deleted. Newer files must also pass verification against their release.
        bool kept = UpdateService::isNewer(artifact.release, installed);
        if (kept) {
            const bool verified = co_await service.verify(artifact.path, artifact.release);
            kept = verified;
        }
        if (!self || !shown())
            co_return;
        if (!kept) {
            co_await service.deleteArtifact(artifact);
            if (!self || !shown())
                co_return;
            continue;
        }
        // Files without a published digest stay on disk but are never offered.
        if (!candidate && !artifact.release.expectedDigest().isEmpty())
            candidate = artifact;
    }
    // A file already held is not held again, which would clear its progress and error. When no
    // candidate remains but a file was held, that file is gone and the state is reset. A held
    // release without a file, such as a running countdown, is kept.
    if (candidate && m_state.file != candidate->path)
        hold(candidate->release, candidate->path);
    else if (!candidate && m_state.file && m_state.release)
        _reset();
}

// Clears progress and error and sets the countdown, but leaves the downloading and installing
// flags as they are.
void UpdateGate::hold(const AppRelease &release, std::optional<QString> file)
{
    m_state.release = release;
    m_state.file = std::move(file);
    m_state.progress = 0;
    m_state.error.reset();
    m_state.remaining = countdownFor(release);
    emit changed();
}

// ---- Countdown, download, installation ----

void UpdateGate::_tick()
{
    // The countdown only makes sense for an urgent release still waiting for its download; in
    // every other state the timer stops itself.
    const bool counting = shown() && m_state.release && !m_state.file && !m_state.downloading && !m_state.installing
        && !m_state.error && m_state.release->urgent;
    if (!counting) {
        stopCountdown();
        emit changed();
        return;
    }
    // While busy, the timer keeps running but the seconds do not decrease.
    if (m_busy)
        return; // the countdown stands still while the application is busy
    // From 3, the ticks show 2, then 1; the tick that finds 1 sets 0 and starts the download. A
    // countdown of 10 therefore downloads on the tenth non-busy tick.
    if (m_state.remaining > 1) {
        --m_state.remaining;
        emit changed();
        return;
    }
    stopCountdown();
    m_state.remaining = 0;
    emit changed();
    _download();
}

QCoro::Task<> UpdateGate::_download()
{
    // A download never starts twice, during an installation or once a file is held.
    if (!shown() || !m_environment || !m_state.release || m_state.downloading || m_state.installing || m_state.file)
        co_return;
    const QPointer<UpdateGate> self(this);
    m_state.downloading = true;
    m_state.progress = 0;
    m_state.error.reset();
    emit changed();

    // Copied because m_state may change while the download is awaited.
    const AppRelease release = *m_state.release;
    const std::unique_ptr<UpdateService> service = m_environment->createService();
    // The callback captures the QPointer, not this, so progress that arrives after deletion or
    // close is ignored.
    UpdateService::Progress onProgress = [self](double progress) {
        if (!self || !self->shown())
            return;
        self->m_state.progress = progress;
        emit self->changed();
    };
    const DownloadOutcome outcome = co_await downloadCatching(*service, release, std::move(onProgress));
    if (!self || !shown())
        co_return;
    m_state.downloading = false;
    stopCountdown();
    // Either a file or an error results. considerRelease's retry depends on an error with no file.
    if (outcome.file)
        m_state.file = outcome.file;
    else
        m_state.error = UpdateMessage::plain(outcome.failure);
    emit changed();
}

void UpdateGate::install()
{
    _install();
}

QCoro::Task<> UpdateGate::_install()
{
    if (!shown() || !m_environment || !m_state.file || !m_state.release || m_state.installing)
        co_return;
    const QPointer<UpdateGate> self(this);
    m_state.installing = true;
    // finishingWork is cleared by the launcher's callback once the queued work has been sent,
    // which moves the banner text on.
    m_state.finishingWork = true;
    m_state.error.reset();
    emit changed();

    const QString file = *m_state.file;
    const AppRelease release = *m_state.release;
    const std::unique_ptr<UpdateService> service = m_environment->createService();
    std::function<void()> onWorkFinished = [self] {
        if (!self || !self->shown())
            return;
        self->m_state.finishingWork = false;
        emit self->changed();
    };
    LaunchResult result;
    try {
        // A thrown exception is mapped to unsupported, so the installing flag is still cleared
        // below.
        result = co_await m_environment->launcher().launch(*service, file, release, std::move(onWorkFinished));
    } catch (const std::exception &) {
        // Storage or verification failed on the way: the file was not started.
        result.kind = LaunchResult::Kind::unsupported;
    }
    if (!self || !shown())
        co_return;
    m_state.finishingWork = false;
    // On success installing stays true, so _check, _download and _install all refuse to run again.
    if (result.kind == LaunchResult::Kind::started) {
        emit changed(); // the program is ending; the banner keeps saying that the installer opens
        co_return;
    }
    m_state.installing = false;
    // The launcher deleted the corrupt file; clearing it makes retry() download instead of
    // install.
    if (result.kind == LaunchResult::Kind::corrupt)
        m_state.file.reset(); // deleted: the retry downloads it again
    m_state.error = UpdateMessage::of(result);
    emit changed();
}

void UpdateGate::retry()
{
    if (!shown())
        return;
    m_state.error.reset();
    emit changed();
    // The choice follows the state: without a file the download is repeated, with one the
    // installation.
    if (!m_state.file)
        _download();
    else
        _install();
}

// The checking flag is left alone, so a check in progress still clears it itself.
void UpdateGate::_reset()
{
    m_state.release.reset();
    m_state.file.reset();
    m_state.progress = 0;
    m_state.downloading = false;
    m_state.installing = false;
    m_state.finishingWork = false;
    m_state.error.reset();
    m_state.remaining = 0;
    stopCountdown();
    emit changed();
}
