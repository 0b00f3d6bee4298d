/*
 * Scripted update fakes all read and write one shared UpdateScript, so a test scripts answers once
 * and inspects calls afterwards. Held downloads and held work wait on a WakeUp that the script's
 * released() signal or release() triggers. The fixture's environment makes a new
 * ScriptedUpdateService over the same script each time, and keeps every timer it creates.
 */
#include "update_fakes.h"

#include "coroutine_helpers.h"
#include "run_sync.h"

#include "../unit/ui/manual_interval_timer.h"
#include "update/update_exception.h"

#include <QFile>
#include <QFileInfo>

QCoro::Task<std::optional<AppRelease>> ScriptedUpdateService::check()
{
    // Counted before the failure check, so failed checks are counted too.
    ++m_script.checks;
    if (m_script.checkFailure)
        throw UpdateException(*m_script.checkFailure);
    // A copy: co_return of a non-const lvalue moves from it in QCoro 0.8.
    const std::optional<AppRelease> latest = m_script.latest;
    co_return latest;
}

QCoro::Task<QList<AppRelease>> ScriptedUpdateService::history()
{
    if (m_script.historyFailure)
        throw UpdateException(*m_script.historyFailure);
    const QList<AppRelease> history = m_script.history;
    co_return history;
}

QCoro::Task<std::optional<QString>> ScriptedUpdateService::existingArtifact(AppRelease release)
{
    const QString path = artifactFile(release);
    if (!QFileInfo(path).isFile())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<QString> ScriptedUpdateService::download(AppRelease release, Progress onProgress)
{
    // Recorded before any hold or failure, so a download that later fails still appears.
    m_script.downloads.append(release.version);
    for (const double step : m_script.progressSteps) {
        if (onProgress)
            onProgress(step);
    }
    if (m_script.holdDownloads) {
        WakeUp wake;
        QObject::connect(&m_script, &UpdateScript::released, &wake, &WakeUp::wake);
        // Re-checked after each wake-up or hourly timeout, since a wake may come while the hold is
        // still set.
        while (m_script.holdDownloads)
            co_await wake.next(std::chrono::hours(1));
    }
    if (m_script.downloadFailure) {
        // exchange clears the message, so only the next download fails; the one after succeeds.
        const QString failure = *std::exchange(m_script.downloadFailure, std::nullopt);
        throw UpdateException(failure);
    }
    const QString path = artifactFile(release);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw UpdateException(file.errorString());
    file.close();
    // A fresh download replaces any file marked corrupt at that path, so its verify() passes.
    m_script.corruptFiles.remove(path);
    // Newest first, with size 0 because the file just written is empty.
    m_script.artifacts.prepend(DownloadedArtifact{release, path, 0});
    if (onProgress)
        onProgress(1.0);
    co_return path;
}

QCoro::Task<bool> ScriptedUpdateService::verify(QString file, AppRelease)
{
    m_script.verified.append(file);
    co_return QFileInfo(file).isFile() && !m_script.corruptFiles.contains(file);
}

QCoro::Task<QList<DownloadedArtifact>> ScriptedUpdateService::downloadedArtifacts()
{
    if (m_script.listingFails)
        throw UpdateException(QStringLiteral("listing failed"));
    const QList<DownloadedArtifact> artifacts = m_script.artifacts;
    co_return artifacts;
}

QCoro::Task<> ScriptedUpdateService::deleteArtifact(DownloadedArtifact artifact)
{
    m_script.deleted.append(artifact.path);
    QFile::remove(artifact.path);
    // Drops every listed entry with that path, not just the first.
    m_script.artifacts.removeIf([&artifact](const DownloadedArtifact &listed) { return listed.path == artifact.path; });
    co_return;
}

void settleUpdates()
{
    // Ten turns let chains of up to ten awaited steps advance; a longer chain needs another call.
    for (int i = 0; i < 10; ++i)
        runSync(yieldToEventLoop());
}

QCoro::Task<HeldWork> ScriptedWorkGuard::finishWork()
{
    ++calls;
    WakeUp wake;
    // Points at a local, so release() can wake this wait; it is cleared again before the frame
    // ends.
    m_wake = &wake;
    while (holding)
        co_await wake.next(std::chrono::hours(1));
    m_wake = nullptr;
    const HeldWork result = held;
    co_return result;
}

void ScriptedWorkGuard::release()
{
    holding = false;
    if (m_wake)
        m_wake->wake();
}

UpdateFixture::UpdateFixture()
    : environment([this] { return std::make_unique<ScriptedUpdateService>(script, setup()); }, launcher, clock)
{
    // Every timer the environment makes is kept in creation order; tests drive them by hand.
    environment.setTimerFactory([this](QObject *parent) {
        auto *timer = new ManualIntervalTimer(parent);
        timers.append(timer);
        return timer;
    });
}

UpdateFixture::~UpdateFixture() = default;

UpdateService::Setup UpdateFixture::setup() const
{
    UpdateService::Setup setup;
    setup.baseUrl = QStringLiteral("http://127.0.0.1:9");
    setup.downloadDir = folder.path();
    setup.installedVersionText = QStringLiteral("0.3.86+93");
    setup.clock = &clock;
    return setup;
}

QString UpdateFixture::createFile(const QString &name) const
{
    const QString path = folder.path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("release");
    return path;
}

AppRelease UpdateFixture::release(const QString &version, qint64 build)
{
    AppRelease release;
    release.application = QStringLiteral("waiter");
    release.platform = QStringLiteral("windows");
    release.version = version;
    release.buildNumber = build;
    release.url = QStringLiteral("http://127.0.0.1:9/files/tavelo-setup-%1.exe").arg(version);
    // 64 characters, the length of a hexadecimal SHA-256 digest.
    release.sha256 = QString(64, QLatin1Char('a'));
    release.size = 7;
    return release;
}

DownloadedArtifact UpdateFixture::artifactOf(const AppRelease &release)
{
    // A throwaway service, used only to get the artifact path the real naming rule gives.
    const ScriptedUpdateService service(script, setup());
    const QString path = service.artifactFile(release);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("release");
    // Size 7 matches the seven bytes of "release" written above.
    return DownloadedArtifact{release, path, 7};
}
