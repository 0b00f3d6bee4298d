/*
 * Turns a held file into a running installer and maps each way it can fail to a LaunchResult,
 * which the labels render as text. launch() checks the steps in a fixed order: a published digest,
 * one launch at a time, the work guard, a fresh verification, then the installer.
 */
#include "update/update_launcher.h"

#include "update/update_labels.h"
#include "update/update_service.h"
#include "update/update_work_guard.h"

QString LaunchResult::message(const UpdateLabels &labels) const
{
    switch (kind) {
    case Kind::started:
        return {};
    case Kind::unsupported:
        return labels.autoInstallUnavailable();
    case Kind::unverifiable:
        return labels.unverifiable();
    case Kind::corrupt:
        return labels.corruptDownload();
    case Kind::unsentOrders:
        return labels.pendingOrders(unsentOrders);
    case Kind::printing:
        return labels.printingBusy();
    }
    return {};
}

QCoro::Task<LaunchResult> UpdateLauncher::launch(UpdateService &service, QString file, AppRelease release,
                                                 std::function<void()> onWorkFinished)
{
    LaunchResult result;
    if (release.expectedDigest().isEmpty()) {
        result.kind = LaunchResult::Kind::unverifiable;
        co_return result;
    }
    // The lock serialises launches. m_started is set after a successful start, so any later call
    // reports started without starting a second installer.
    const AsyncMutex::Lock lock = co_await m_oneAtATime.lock();
    if (m_started) {
        result.kind = LaunchResult::Kind::started; // an installer runs already; the program ends
        co_return result;
    }
    const HeldWork held = co_await m_guard.finishWork();
    if (!held.isClear()) {
        // Unsent orders win over printing: with 3 unsent orders the result is unsentOrders
        // carrying 3.
        result.kind = held.unsentOrders > 0 ? LaunchResult::Kind::unsentOrders : LaunchResult::Kind::printing;
        result.unsentOrders = held.unsentOrders;
        co_return result;
    }
    if (onWorkFinished)
        onWorkFinished();
    // Checked again right before the start: the file may have changed since its download.
    const bool verified = co_await service.verify(file, release);
    if (!verified) {
        // A file that fails verification is deleted, so the gate's retry downloads it again.
        const DownloadedArtifact artifact{release, file, 0};
        co_await service.deleteArtifact(artifact);
        result.kind = LaunchResult::Kind::corrupt;
        co_return result;
    }
    UpdateInstaller installer(m_runner);
    const bool started = installer.install(file) == UpdateInstallOutcome::started;
    m_started = started;
    result.kind = started ? LaunchResult::Kind::started : LaunchResult::Kind::unsupported;
    co_return result;
}
