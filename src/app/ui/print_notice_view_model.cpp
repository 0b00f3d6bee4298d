/*
 * Drives the print failure notice by keeping the last jobs read from the queue and turning them,
 * together with printer paper warnings, into rows for QML. Queue and printer-condition signals
 * start a single-shot settle timer, and its timeout calls reload. reload runs _load, or, while a
 * read is already running, sets m_loadAgain so that the running loop reads once more. stateChanged
 * rebuilds the rows from the kept jobs in the current language and reads the queue itself only
 * until a first read has succeeded. retry flushes the whole queue through _retry, which shows the
 * flush summary and then reloads.
 */
#include "ui/print_notice_view_model.h"

#include "core/session_store.h"
#include "models/json_read.h"
#include "printing/print_queue_events.h"
#include "printing/print_queue_service.h"
#include "printing/printer_status.h"
#include "ui/print_queue_view_model.h"

#include <QSet>

#include <algorithm>

#include <exception>

namespace {

// The name a job gives its printer: its entry's name, else what kind of ticket it is.
QString printerNameOf(const PrintJob &job)
{
    // A name made only of spaces counts as empty. For example, a Receipt job whose printer entry
    // has no name is listed as "Ticket caisse".
    const QJsonValue printer = job.payload.value(QLatin1String("printer"));
    const QString name =
        printer.isObject() ? printer.toObject().value(QLatin1String("name")).toString().trimmed() : QString();
    if (!name.isEmpty())
        return name;
    switch (job.type) {
    case PrintJobType::Receipt:
        return QStringLiteral("Ticket caisse");
    case PrintJobType::Preparation:
        return QStringLiteral("Préparation");
    case PrintJobType::Label:
        break;
    }
    // Label jobs, and any type the switch does not list, get "Étiquettes".
    return QStringLiteral("Étiquettes");
}

} // namespace

PrintNoticeViewModel::PrintNoticeViewModel(QObject *parent) : ScreenViewModel(parent)
{
    // The timer is single-shot and scheduleReload never restarts it. A burst of changes therefore
    // gives one read kSettleMs after the first change, not after the last one.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PrintNoticeViewModel::reload);
    connect(&PrintQueueEvents::instance(), &PrintQueueEvents::queueChanged, this,
            &PrintNoticeViewModel::scheduleReload);
    connect(&PrinterConditions::instance(), &PrinterConditions::changed, this, &PrintNoticeViewModel::scheduleReload);
}

void PrintNoticeViewModel::stateChanged()
{
    // The first services read the queue; later changes (language, signed-in profile) only
    // change how it is shown.
    if (!m_read)
        reload();
    // Rows come from m_jobs as last read, so a language change translates the reasons again
    // without a read. Until a read completes, m_jobs is empty and only warnings can appear.
    m_rows = rowsFor(m_jobs, PrinterConditions::instance().warnings(), strings());
    emit changed();
}

bool PrintNoticeViewModel::failures() const
{
    // A row that is not a warning comes from a failed job. title and the QML retry rely on this.
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return !row.warning; });
}

QString PrintNoticeViewModel::title() const
{
    return failures() ? strings().printFailuresTitle() : strings().printerPaperNearEnd();
}

QVariantList PrintNoticeViewModel::rows() const
{
    // In a right-to-left language the line starts with a right-to-left mark, and the printer name
    // is wrapped in a first-strong isolate (U+2068 to U+2069). A Latin name then cannot reorder
    // the colon and the reason around it.
    const bool rtl = strings().isRtl();
    QVariantList rows;
    for (const Row &row : m_rows) {
        // An Arabic line starts right to left whatever the printer's name is written in.
        const QString line = rtl
            ? QStringLiteral("\u200f\u2068") + row.printer + QStringLiteral("\u2069 : ") + row.reason
            : row.printer + QStringLiteral(" : ") + row.reason;
        rows.append(QVariantMap{{QStringLiteral("printer"), row.printer},
                                {QStringLiteral("reason"), row.reason},
                                {QStringLiteral("line"), line},
                                {QStringLiteral("warning"), row.warning}});
    }
    return rows;
}

bool PrintNoticeViewModel::queueLinkVisible() const
{
    const AppState &current = state();
    // The link needs a signed-in waiter profile whose showPrintQueue is set; with no profile it
    // stays hidden.
    return current.waiter && current.waiter->showPrintQueue;
}

QString PrintNoticeViewModel::reasonText(const QString &recorded, const AppStrings &texts)
{
    // The transport records the French texts of the string table ("Plus de papier.").
    const QString text = recorded.trimmed();
    // fromFrench returning the text unchanged is taken to mean the table has no translation for
    // it.
    const QString own = texts.fromFrench(text);
    // A French text of its own: in an Arabic line it keeps its own direction.
    if (texts.isRtl() && own == text && !text.isEmpty())
        return QStringLiteral("\u2068") + text + QChar(0x2069);
    return own;
}

QList<PrintNoticeViewModel::Row> PrintNoticeViewModel::rowsFor(const QList<PrintJob> &jobs,
                                                               const QList<PrinterConditions::Entry> &warnings,
                                                               const AppStrings &texts)
{
    QList<Row> rows;
    QSet<QString> listed;
    for (const PrintJob &job : jobs) {
        // Pending and printing jobs add no row; only failed ones do.
        if (job.status != PrintJobStatus::Failed)
            continue;
        // printerKeyOf groups jobs by printer, so the first failed job in queue order supplies
        // that printer's name and reason.
        const QString key = PrintQueueService::printerKeyOf(job);
        if (listed.contains(key))
            continue; // one row per printer: its first failure says why
        listed.insert(key);
        rows.append(Row{key, printerNameOf(job), reasonText(job.lastError.value_or(QString()), texts), false});
    }
    // A printer that already has a failure row gets no warning row, so failure wins over a paper
    // warning.
    for (const PrinterConditions::Entry &entry : warnings) {
        if (listed.contains(entry.key))
            continue;
        listed.insert(entry.key);
        // With no name, the key's fields after the first colon are used: a key "a:b:c" shows as
        // "b:c".
        const QString name = entry.name.isEmpty() ? entry.key.section(u':', 1) : entry.name;
        rows.append(Row{entry.key, name, texts.printerPaperNearEnd(), true});
    }
    return rows;
}

void PrintNoticeViewModel::scheduleReload()
{
    // Calls that arrive while the timer runs are absorbed, so a steady stream of changes costs at
    // most one read per kSettleMs.
    if (!m_settle.isActive())
        m_settle.start();
}

void PrintNoticeViewModel::reload()
{
    // A closed view or one without services neither reads nor marks a reload as pending.
    if (isClosed() || !services())
        return;
    if (m_loading) {
        m_loadAgain = true;
        return;
    }
    _load();
}

QCoro::Task<> PrintNoticeViewModel::_load()
{
    // The QPointer lets the code detect, after each await, that the view was destroyed while the
    // read ran.
    const QPointer<PrintNoticeViewModel> self(this);
    m_loading = true;
    // The loop runs again when reload was called during the read and services still exist, so the
    // last change is always read.
    do {
        m_loadAgain = false;
        PrintQueueService queue(services()->session(), services()->printers());
        std::optional<QList<PrintJob>> jobs;
        try {
            // After a failed read, jobs stays empty, and the rows and m_read keep their earlier
            // values.
            jobs = co_await queue.jobs();
        } catch (const std::exception &) {
            // The queue cannot be read now: the notice shows what it knew, the next change
            // reads again.
        }
        if (!self || self->isClosed())
            co_return;
        if (jobs) {
            m_read = true;
            m_jobs = *jobs;
            const QList<Row> rows = rowsFor(m_jobs, PrinterConditions::instance().warnings(), strings());
            // changed is emitted only when a row differs. Row compares every field, so a changed
            // reason or key counts as well.
            if (rows != m_rows) {
                m_rows = rows;
                emit changed();
            }
        }
    } while (m_loadAgain && services());
    m_loading = false;
}

void PrintNoticeViewModel::retry()
{
    // A retry already running, or a notice that holds only warnings, starts nothing.
    if (m_retrying || !failures() || isClosed() || !services())
        return;
    _retry();
}

QCoro::Task<> PrintNoticeViewModel::_retry()
{
    const QPointer<PrintNoticeViewModel> self(this);
    m_retrying = true;
    // Emitted before the await, so QML sees retrying as true while the flush runs.
    emit changed();
    PrintQueueService queue(services()->session(), services()->printers());
    std::optional<QString> message;
    try {
        const PrintFlushResult result = co_await queue.retryAll();
        // The summary text is shared with the print queue page. A thrown error's text is shown
        // instead.
        message = PrintQueueViewModel::flushMessage(result);
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    }
    if (!self || self->isClosed())
        co_return;
    m_retrying = false;
    emit changed();
    if (message)
        showMessage(*message);
    // The rows are read again after the flush, whether it succeeded or not.
    reload();
}
