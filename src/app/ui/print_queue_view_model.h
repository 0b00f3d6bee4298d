#pragma once

#include "printing/print_job.h"
#include "printing/print_queue_service.h"
#include "ui/page_view_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The print queue page: every stored job with its kind, order reference, status, attempts and
// last error; pause or resume, reload, retry or delete one job, relaunch every job, clear the
// queue. Every action works on a PrintQueueService made on demand. The list follows the stored
// queue while a flush prints (PrintQueueEvents), without waiting for the flush to end.
class PrintQueueViewModel : public PageViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool listActionsEnabled READ listActionsEnabled NOTIFY changed)
    Q_PROPERTY(QString pauseToolTip READ pauseToolTip NOTIFY changed)

public:
    explicit PrintQueueViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    [[nodiscard]] bool paused() const { return m_paused; }
    // A retry or a relaunch runs.
    [[nodiscard]] bool busy() const { return m_busy; }
    // One row per job in queue order: id, icon, title, subtitle, failed.
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool empty() const { return m_jobs.isEmpty(); }
    // "Vider" and "Relancer".
    [[nodiscard]] bool listActionsEnabled() const { return !m_busy && !m_jobs.isEmpty(); }
    [[nodiscard]] QString pauseToolTip() const;

    // "Étiquettes · CMD-0042"
    [[nodiscard]] static QString jobTitle(const PrintJob &job);
    // "En échec · Tentatives : 2 · Imprimante inaccessible."
    [[nodiscard]] static QString jobSubtitle(const PrintJob &job, const AppStrings &texts);
    // The message after a retry or a relaunch.
    [[nodiscard]] static QString flushMessage(const PrintFlushResult &result);

    Q_INVOKABLE void reload();
    // Stores the opposite of the pause flag; resuming does not start printing.
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void retry(const QString &id);
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void retryAll();
    // After the user confirmed it.
    Q_INVOKABLE void clear();

signals:
    void changed();

protected:
    void opened() override;

private:
    [[nodiscard]] PrintQueueService service() const;
    // Reads the jobs and the pause flag; a reload asked for meanwhile reads once more after it.
    QCoro::Task<> _load();
    // Retry (one id) or relaunch (no id), then the message of its result.
    QCoro::Task<> _run(std::optional<QString> id);
    // Remove (one id), clear (no id) or pause toggle, then a reload.
    QCoro::Task<> _change(std::optional<QString> removeId, bool togglePause);

    QList<PrintJob> m_jobs;
    bool m_loaded = false;
    QString m_loadError;
    bool m_paused = false;
    bool m_busy = false;
    bool m_loading = false;
    bool m_reloadAgain = false;
};
