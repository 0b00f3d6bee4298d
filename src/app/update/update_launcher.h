#pragma once

#include "core/async_mutex.h"
#include "update/app_release.h"
#include "update/update_installer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class ProcessRunner;
class UpdateLabels;
class UpdateService;
class UpdateWorkGuard;

// How a request to install a downloaded release ended.
struct LaunchResult
{
    enum class Kind {
        started,      // the installer runs and the program is ending
        unsupported,  // the installer could not be started
        unverifiable, // the release has no published digest: its file is never started
        corrupt,      // the file no longer has the published digest (it was deleted)
        unsentOrders, // orders taken here could not be sent yet
        printing,     // a print still runs
    };

    Kind kind = Kind::unsupported;
    int unsentOrders = 0;

    // The text shown for a result that came back (empty for `started`).
    [[nodiscard]] QString message(const UpdateLabels &labels) const;
    bool operator==(const LaunchResult &) const = default;
};

// The one way from a downloaded file to a running installer, shared by the gate and the
// updates screen. The file is started only when the release has a published digest, the
// terminal holds no unsent order and no running print (queued work is sent first, within a
// bounded time), and the file's digest still matches right before the start. Launches run one
// after the other (the gate's banner and the updates screen may both ask), and once one has
// started an installer no other starts: the program is ending.
class UpdateLauncher
{
public:
    UpdateLauncher(UpdateWorkGuard &guard, ProcessRunner &runner) : m_guard(guard), m_runner(runner) { }

    // `onWorkFinished` is called once the work is done and the file is about to be checked
    // and started (the banner then says that the installer opens).
    QCoro::Task<LaunchResult> launch(UpdateService &service, QString file, AppRelease release,
                                     std::function<void()> onWorkFinished);

private:
    UpdateWorkGuard &m_guard;
    ProcessRunner &m_runner;
    AsyncMutex m_oneAtATime;
    bool m_started = false;
};
