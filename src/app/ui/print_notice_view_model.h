#pragma once

#include "printing/print_job.h"
#include "printing/printer_conditions.h"
#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QTimer>
#include <QVariantList>

// The notice every staff member sees on the home and order screens while tickets of this
// terminal did not print: one row per printer with its name and the reason, "Réessayer" for
// everyone, and a way to the print queue screen for those allowed to open it. Printers that
// warn (paper running low) are listed too, without the retry. It goes once nothing is failed.
class PrintNoticeViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool failures READ failures NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(bool queueLinkVisible READ queueLinkVisible NOTIFY changed)

public:
    // How long the notice waits after a change of the queue before it reads it, so that a
    // flush printing job after job costs a read now and then, not one per job.
    static constexpr int kSettleMs = 200;

    explicit PrintNoticeViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool shown() const { return !m_rows.isEmpty(); }
    // Some job failed (not only warnings).
    [[nodiscard]] bool failures() const;
    [[nodiscard]] QString title() const;
    // {printer, reason, warning}: failed printers first, in queue order, then warnings.
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool retrying() const { return m_retrying; }
    [[nodiscard]] bool queueLinkVisible() const;

    // Retries every failed job (a flush of the whole queue).
    Q_INVOKABLE void retry();
    // Reads the queue again now.
    Q_INVOKABLE void reload();

    struct Row
    {
        QString key;
        QString printer;
        QString reason; // in the terminal's language where the failure is one the system names
        bool warning = false;
        bool operator==(const Row &) const = default;
    };
    // What the notice lists for these jobs and printer warnings, in this language.
    [[nodiscard]] static QList<Row> rowsFor(const QList<PrintJob> &jobs,
                                            const QList<PrinterConditions::Entry> &warnings, const AppStrings &texts);
    // The reason of a failure as the screens show it: the texts the system itself records
    // (unreachable, paper end, cover open, offline) in the terminal's language, any other
    // text as recorded.
    [[nodiscard]] static QString reasonText(const QString &recorded, const AppStrings &texts);

signals:
    void changed();

protected:
    void stateChanged() override;

private:
    void scheduleReload();
    QCoro::Task<> _load();
    QCoro::Task<> _retry();

    QTimer m_settle;
    QList<PrintJob> m_jobs;
    QList<Row> m_rows;
    bool m_read = false; // the queue was read once
    bool m_loading = false;
    bool m_loadAgain = false;
    bool m_retrying = false;
};
