#pragma once

#include "printing/print_job.h"
#include "printing/print_queue_printers.h"
#include "printing/print_queue_service.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class SessionStore;
struct LabelPrinterSettings;

// What the print routing functions share: the session store holding the print settings, the
// queue they append to, and the calling screen's message sink. A routing call keeps its own
// copy, so it may outlive the screen that started it.
class PrintQueueRouting
{
public:
    // Shows one transient message on the calling screen; the screen drops it once closed.
    using MessageSink = std::function<void(const QString &)>;

    PrintQueueRouting(SessionStore &session, PrintQueuePrinters printers, MessageSink showMessage = {});

    [[nodiscard]] SessionStore &session() const { return *m_session; }
    [[nodiscard]] PrintQueueService queue() const;
    void show(const QString &message) const;

    // The id stem of one request: now in microseconds since the epoch, raised above the last
    // stem handed out in this process, because the clock counts milliseconds and two requests
    // within one millisecond must still get distinct ids.
    [[nodiscard]] qint64 requestMicroseconds() const;
    // A pending job without attempts, created now.
    [[nodiscard]] PrintJob newJob(PrintJobType type, const QString &id, const QJsonObject &payload) const;
    // Appends the jobs in one write, then starts a flush without waiting for it when there was
    // any. A storage failure reaches the caller.
    QCoro::Task<> enqueueAndFlush(QList<PrintJob> jobs) const;

    // The terminal's own printer as a printer entry named `name`, when its connection is
    // "usb", "bluetooth" or "windows": routing then prints everything there.
    [[nodiscard]] static std::optional<QJsonObject> localPrinterEntry(const LabelPrinterSettings &settings,
                                                                      const QString &name);

private:
    SessionStore *m_session;
    PrintQueuePrinters m_printers;
    MessageSink m_showMessage;
};
