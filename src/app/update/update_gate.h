#pragma once

#include "update/app_release.h"
#include "update/installed_version.h"
#include "update/update_labels.h"
#include "update/update_launcher.h"
#include "update/update_message.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class IntervalTimer;
class UpdateEnvironment;
class UpdateService;
struct DownloadedArtifact;

// Keeps the terminal up to date without interrupting service. It checks the release feed at
// start, every 15 minutes, when the program comes back to the foreground and when the update
// settings change; downloads a newer ordinary release when the update policy allows it, and a
// newer urgent one after a visible countdown whatever the policy says; picks up a download
// finished in an earlier run; and installs the held file when asked. The banner over every
// page shows its state (UpdateGateViewModel).
class UpdateGate : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        std::optional<AppRelease> release; // the newer release being handled
        std::optional<QString> file;       // its downloaded, verified artifact
        double progress = 0;
        bool downloading = false;
        bool installing = false;
        // Part of installing: the queued orders and prints are being sent first.
        bool finishingWork = false;
        bool checking = false;
        std::optional<UpdateMessage> error; // a download failure or an installation that came back
        qint64 remaining = 0;               // seconds left in the urgent countdown
    };

    static constexpr std::chrono::seconds kCheckPeriod{900};
    static constexpr std::chrono::seconds kTickPeriod{1};

    explicit UpdateGate(UpdateEnvironment &environment, QObject *parent = nullptr);
    ~UpdateGate() override;

    // Subscribes to the foreground, starts a check at once and the check timer.
    void start();
    // Both timers stop and the subscription ends; results that arrive later are dropped.
    void close();

    // A settings object that differs from the previous one (key by key) starts a check.
    void setSettings(const QJsonObject &settings);
    void setBusy(bool busy);
    void setLabels(const UpdateLabels &labels);

    [[nodiscard]] const State &state() const { return m_state; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const UpdateLabels &labels() const { return m_labels; }
    [[nodiscard]] bool countdownRunning() const;
    [[nodiscard]] bool checkTimerRunning() const;
    // The banner's text (empty while no release is held).
    [[nodiscard]] QString bannerMessage() const;
    [[nodiscard]] QString errorText() const;

    // The install button: only with a held file and no installation running.
    void install();
    // The retry button: clears the error, then downloads again or installs again.
    void retry();

    QCoro::Task<> _check();
    void _tick();

signals:
    void changed();

private:
    QCoro::Task<> runCheck(UpdateService &service);
    QCoro::Task<> considerRelease(UpdateService &service, AppRelease found);
    QCoro::Task<> _restorePending(UpdateService &service, InstalledVersion installed);
    QCoro::Task<> _download();
    QCoro::Task<> _install();
    void _reset();
    void hold(const AppRelease &release, std::optional<QString> file);
    void startCountdown();
    void stopCountdown();
    [[nodiscard]] bool shown() const { return !m_closed; }

    QPointer<UpdateEnvironment> m_environment;
    IntervalTimer *m_checkTimer = nullptr;
    IntervalTimer *m_countdownTimer = nullptr;
    QMetaObject::Connection m_foreground;
    State m_state;
    QJsonObject m_settings;
    bool m_busy = false;
    UpdateLabels m_labels = UpdateLabels::forLocale(QStringLiteral("fr"));
    bool m_started = false;
    bool m_closed = false;
};
