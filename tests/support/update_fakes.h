#pragma once

#include "core/process_runner.h"
#include "core/wake_up.h"
#include "manual_clock.h"
#include "update/update_environment.h"
#include "update/update_launcher.h"
#include "update/update_service.h"
#include "update/update_work_guard.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class ManualIntervalTimer;

// What the scripted update services answer and what they were asked. Shared by every service
// the environment makes, so a test scripts once and then reads the calls of all operations.
class UpdateScript : public QObject
{
    Q_OBJECT
public:
    InstalledVersion installed{QStringLiteral("0.3.86"), 93};
    std::optional<AppRelease> latest;
    std::optional<QString> checkFailure;
    QList<AppRelease> history;
    std::optional<QString> historyFailure;
    QList<DownloadedArtifact> artifacts;
    bool listingFails = false;
    // Files whose verification fails.
    QSet<QString> corruptFiles;
    // Reported by every download before it ends.
    QList<double> progressSteps;
    // The next download fails with this message (once).
    std::optional<QString> downloadFailure;
    // Downloads wait until finishDownloads() once this is set.
    bool holdDownloads = false;

    int checks = 0;
    QStringList downloads; // versions, in order
    QStringList deleted;   // artifact paths, in order
    QStringList verified;  // file paths, in order

    // Lets the held downloads end (with the script as it is then).
    void finishDownloads()
    {
        holdDownloads = false;
        emit released();
    }

signals:
    void released();
};

// An update service whose answers come from the script; downloads create an empty artifact
// file in the download folder and list it, as the real service does.
class ScriptedUpdateService : public UpdateService
{
public:
    ScriptedUpdateService(UpdateScript &script, Setup setup) : UpdateService(std::move(setup)), m_script(script) { }

    QCoro::Task<std::optional<AppRelease>> check() override;
    QCoro::Task<QList<AppRelease>> history() override;
    [[nodiscard]] InstalledVersion currentVersion() const override { return m_script.installed; }
    QCoro::Task<std::optional<QString>> existingArtifact(AppRelease release) override;
    QCoro::Task<QString> download(AppRelease release, Progress onProgress) override;
    QCoro::Task<bool> verify(QString file, AppRelease release) override;
    QCoro::Task<QList<DownloadedArtifact>> downloadedArtifacts() override;
    QCoro::Task<> deleteArtifact(DownloadedArtifact artifact) override;

private:
    UpdateScript &m_script;
};

// Records what the terminal started and whether it ended itself.
class RecordingProcessRunner : public ProcessRunner
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    [[nodiscard]] bool startDetached(const QString &program, const QStringList &arguments) override
    {
        starts.append(Start{program, arguments});
        return canStart;
    }
    void endProgram(int exitCode) override { endedWith.append(exitCode); }

    bool canStart = true;
    QList<Start> starts;
    QList<int> endedWith;
};

// Reports the work the test says the terminal still holds; while `holding`, it waits (the
// banner then says that the queued work is being sent).
class ScriptedWorkGuard : public UpdateWorkGuard
{
public:
    QCoro::Task<HeldWork> finishWork() override;
    void release();

    HeldWork held;
    bool holding = false;
    int calls = 0;

private:
    WakeUp *m_wake = nullptr;
};

// Lets every scripted step that is ready run (the fakes answer on the spot, or when released,
// on a later turn of the event loop).
void settleUpdates();

// An update environment over the scripted service, a recording process runner, a manual clock
// and manual timers (the last check timer and countdown timer the gate made are kept).
struct UpdateFixture
{
    UpdateFixture();
    ~UpdateFixture();

    [[nodiscard]] UpdateService::Setup setup() const;
    [[nodiscard]] QString downloadDir() const { return folder.path(); }
    // Writes an empty file into the download folder and returns its path.
    QString createFile(const QString &name) const;
    // A release of version text "0.3.87" build 94 with a digest, url and size.
    [[nodiscard]] static AppRelease release(const QString &version = QStringLiteral("0.3.87"), qint64 build = 94);
    // Writes the release's artifact file into the download folder (not listed yet).
    [[nodiscard]] DownloadedArtifact artifactOf(const AppRelease &release);

    QTemporaryDir folder;
    UpdateScript script;
    RecordingProcessRunner runner;
    ScriptedWorkGuard guard;
    UpdateLauncher launcher{guard, runner};
    ManualClock clock;
    UpdateEnvironment environment;
    QList<ManualIntervalTimer *> timers;
};
