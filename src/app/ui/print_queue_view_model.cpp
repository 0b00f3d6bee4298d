/*
 * Backs the print queue page. It reads every job and the pause flag through a PrintQueueService
 * built fresh from the screen's services for each operation, and turns the jobs into rows with an
 * icon, a title and a status subtitle. All reads go through reload, which is called when the page
 * opens and, through a queued connection, after each queue change; a read in progress absorbs
 * further calls through m_reloadAgain. Pausing, removing and clearing run in _change, and single
 * or full retries run in _run, which holds m_busy for the whole flush. Each action requires the
 * profile's showPrintQueue, ends with reload and shows any failure as a message.
 */
#include "ui/print_queue_view_model.h"

#include "core/session_store.h"
#include "printing/print_queue_events.h"
#include "ui/print_notice_view_model.h"

#include <exception>

namespace {

// What the page shows of each kind of job.
struct KindLook
{
    QString text;
    QString icon;
};

KindLook lookOf(PrintJobType type)
{
    switch (type) {
    case PrintJobType::Receipt:
        return {QStringLiteral("Ticket caisse"), QStringLiteral("receipt")};
    case PrintJobType::Preparation:
        return {QStringLiteral("Préparation"), QStringLiteral("restaurant")};
    case PrintJobType::Label:
        break;
    }
    // Label jobs, and any type the switch does not list, fall back to the label text and icon.
    return {QStringLiteral("Étiquettes"), QStringLiteral("label")};
}

QString statusText(PrintJobStatus status, const AppStrings &texts)
{
    switch (status) {
    case PrintJobStatus::Printing:
        return texts.statusPrinting();
    case PrintJobStatus::Failed:
        return texts.statusFailed();
    case PrintJobStatus::Pending:
        break;
    }
    // Pending jobs, and any status the switch does not list, show the pending text.
    return texts.statusPending();
}

} // namespace

PrintQueueViewModel::PrintQueueViewModel(QObject *parent) : PageViewModel(parent)
{
    // Re-emitting on app state changes lets the rows be rebuilt with the new language's texts
    // without a read.
    connect(this, &PageViewModel::appStateChanged, this, &PrintQueueViewModel::changed);
    // Queued: the list is read again after the change that was announced, not inside it.
    connect(&PrintQueueEvents::instance(), &PrintQueueEvents::queueChanged, this, &PrintQueueViewModel::reload,
            Qt::QueuedConnection);
}

void PrintQueueViewModel::opened()
{
    reload();
}

PrintQueueService PrintQueueViewModel::service() const
{
    // Each call builds a new service on the same session and printers, so no service outlives the
    // operation that uses it.
    return PrintQueueService(services()->session(), services()->printers());
}

QString PrintQueueViewModel::jobTitle(const PrintJob &job)
{
    const QString reference = job.reference();
    const QString kind = lookOf(job.type).text;
    // For example, a Preparation job with reference "T12" gives "Préparation · T12"; with an empty
    // reference, only "Préparation".
    return reference.isEmpty() ? kind : kind + QStringLiteral(" · ") + reference;
}

QString PrintQueueViewModel::jobSubtitle(const PrintJob &job, const AppStrings &texts)
{
    QString subtitle = statusText(job.status, texts) + QStringLiteral(" · ") + texts.attemptsLabel()
        + QStringLiteral(" : ") + QString::number(job.attempts);
    const QString error = job.lastError.value_or(QString());
    if (error.trimmed().isEmpty())
        return subtitle;
    // Recorded in French: shown in the page's language where the string table has it.
    return subtitle + QStringLiteral(" · ") + PrintNoticeViewModel::reasonText(error, texts);
}

// Checks run in order: busy, then paused, then the counts. With printed 2, failed 1 and remaining
// 0, the text is "2 imprimé(s), 0 en attente.": a failure forces this form, but its count is not
// shown.
QString PrintQueueViewModel::flushMessage(const PrintFlushResult &result)
{
    if (result.busy)
        return QStringLiteral("Impression déjà en cours.");
    if (result.paused)
        return QStringLiteral("File d’impression en pause.");
    if (result.failed > 0 || result.remaining > 0)
        return QStringLiteral("%1 imprimé(s), %2 en attente.").arg(result.printed).arg(result.remaining);
    return QStringLiteral("%1 ticket(s) imprimé(s).").arg(result.printed);
}

QVariantList PrintQueueViewModel::rows() const
{
    const AppStrings texts = strings();
    QVariantList rows;
    for (const PrintJob &job : m_jobs) {
        rows.append(QVariantMap{{QStringLiteral("id"), job.id},
                                {QStringLiteral("icon"), lookOf(job.type).icon},
                                {QStringLiteral("title"), jobTitle(job)},
                                {QStringLiteral("subtitle"), jobSubtitle(job, texts)},
                                {QStringLiteral("failed"), job.status == PrintJobStatus::Failed}});
    }
    return rows;
}

QString PrintQueueViewModel::pauseToolTip() const
{
    // The tooltip names the action the button would take, not the current state.
    return m_paused ? QStringLiteral("Reprendre") : QStringLiteral("Mettre en pause");
}

void PrintQueueViewModel::reload()
{
    // The queue is read only while the page is open and not closed.
    if (!isOpened() || isClosed())
        return;
    if (m_loading) {
        m_reloadAgain = true;
        return;
    }
    _load();
}

QCoro::Task<> PrintQueueViewModel::_load()
{
    const QPointer<PrintQueueViewModel> self(this);
    m_loading = true;
    do {
        m_reloadAgain = false;
        PrintQueueService queue = service();
        QList<PrintJob> jobs;
        bool paused = false;
        std::optional<QString> failure;
        try {
            jobs = co_await queue.jobs();
            // Both reads share one try block, so if the pause read fails after the jobs were read,
            // neither value is kept.
            paused = co_await queue.paused();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!self || self->isClosed())
            co_return;
        if (failure) {
            // The list shown so far stays; a first read that fails says why instead of a list.
            if (!m_loaded)
                m_loadError = *failure;
            else
                showMessage(*failure);
        } else {
            m_jobs = jobs;
            m_paused = paused;
            m_loaded = true;
            m_loadError.clear();
        }
        // Emitted on every pass, failed ones included, so a first-read error reaches QML.
        emit changed();
    } while (m_reloadAgain);
    m_loading = false;
}

void PrintQueueViewModel::togglePause()
{
    // togglePause also waits for a first read, because the new pause value is derived from
    // m_paused as read.
    if (m_busy || !m_loaded || isClosed()
        || !permitted([](const WaiterProfile &profile) { return profile.showPrintQueue; }))
        return;
    _change(std::nullopt, true);
}

void PrintQueueViewModel::remove(const QString &id)
{
    if (m_busy || isClosed() || !permitted([](const WaiterProfile &profile) { return profile.showPrintQueue; }))
        return;
    _change(id, false);
}

void PrintQueueViewModel::clear()
{
    if (m_busy || isClosed() || !permitted([](const WaiterProfile &profile) { return profile.showPrintQueue; }))
        return;
    _change(std::nullopt, false);
}

QCoro::Task<> PrintQueueViewModel::_change(std::optional<QString> removeId, bool togglePause)
{
    const QPointer<PrintQueueViewModel> self(this);
    PrintQueueService queue = service();
    // The target value is taken from the flag shown before the await, not from the stored flag.
    const bool pause = !m_paused;
    std::optional<QString> failure;
    try {
        if (togglePause) {
            co_await queue.setPaused(pause);
        } else if (removeId) {
            const QString id = *removeId;
            co_await queue.remove(id);
        } else {
            co_await queue.clear();
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || self->isClosed())
        co_return;
    if (failure)
        showMessage(*failure);
    // The list is read again after both success and failure, so the page shows what the store
    // really holds.
    reload();
}

void PrintQueueViewModel::retry(const QString &id)
{
    if (m_busy || isClosed() || !permitted([](const WaiterProfile &profile) { return profile.showPrintQueue; }))
        return;
    _run(id);
}

void PrintQueueViewModel::retryAll()
{
    // retryAll is gated by listActionsEnabled, whereas retry checks m_busy.
    if (!listActionsEnabled() || isClosed()
        || !permitted([](const WaiterProfile &profile) { return profile.showPrintQueue; }))
        return;
    _run(std::nullopt);
}

QCoro::Task<> PrintQueueViewModel::_run(std::optional<QString> id)
{
    const QPointer<PrintQueueViewModel> self(this);
    // m_busy stays set for the whole flush and blocks the actions that check it.
    m_busy = true;
    emit changed();
    PrintQueueService queue = service();
    PrintFlushResult result;
    std::optional<QString> failure;
    try {
        if (id) {
            const QString only = *id;
            const PrintFlushResult retried = co_await queue.retry(only);
            result = retried;
        } else {
            const PrintFlushResult relaunched = co_await queue.retryAll();
            result = relaunched;
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || self->isClosed())
        co_return;
    // reload is started before m_busy is cleared, and one changed signal then reports both.
    reload();
    m_busy = false;
    emit changed();
    // A thrown error's text takes the place of the flush summary.
    showMessage(failure.value_or(flushMessage(result)));
}
