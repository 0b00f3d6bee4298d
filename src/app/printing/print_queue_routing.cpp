/*
 * Holds what routing calls need and builds jobs and printer entries from it. Request id stems come
 * from a process-wide microsecond counter fed by the printers' clock, and jobs are stamped by that
 * clock. enqueueAndFlush writes through a fresh PrintQueueService and then starts a flush it does
 * not wait for.
 */
#include "printing/print_queue_routing.h"

#include "core/clock.h"
#include "printing/label_printer_settings.h"

#include <QJsonValue>

#include <algorithm>

namespace {

// Last id stem handed out in this process.
qint64 lastRequestMicroseconds = 0;

} // namespace

PrintQueueRouting::PrintQueueRouting(SessionStore &session, PrintQueuePrinters printers, MessageSink showMessage)
    : m_session(&session), m_printers(std::move(printers)), m_showMessage(std::move(showMessage))
{ }

PrintQueueService PrintQueueRouting::queue() const
{
    return PrintQueueService(*m_session, m_printers);
}

void PrintQueueRouting::show(const QString &message) const
{
    if (m_showMessage)
        m_showMessage(message);
}

qint64 PrintQueueRouting::requestMicroseconds() const
{
    const qint64 now = m_printers.clock->now().toMSecsSinceEpoch() * 1000;
    // Raising to last+1 keeps stems strictly increasing: two calls at now=1,000,000 return
    // 1,000,000 then 1,000,001, and a clock stepped back still yields last+1.
    lastRequestMicroseconds = std::max(now, lastRequestMicroseconds + 1);
    return lastRequestMicroseconds;
}

PrintJob PrintQueueRouting::newJob(PrintJobType type, const QString &id, const QJsonObject &payload) const
{
    const Clock &clock = *m_printers.clock;
    PrintJob job;
    job.id = id;
    job.type = type;
    // Stamped in the clock's local zone rather than as the raw instant.
    job.createdAt = clock.now().toTimeZone(clock.localZone());
    job.payload = payload;
    return job;
}

QCoro::Task<> PrintQueueRouting::enqueueAndFlush(QList<PrintJob> jobs) const
{
    if (jobs.isEmpty())
        co_return;
    // One write for the whole request: a crash keeps all its tickets or none.
    PrintQueueService service = queue();
    co_await service.enqueueAll(jobs);
    // Not awaited: the flush runs on its own copy of the service, and if one is already running it
    // starts another as it ends.
    service.startFlush();
}

std::optional<QJsonObject> PrintQueueRouting::localPrinterEntry(const LabelPrinterSettings &settings,
                                                                const QString &name)
{
    const QString &connection = settings.connection;
    // Any other connection value yields no entry.
    if (connection != QLatin1String("usb") && connection != QLatin1String("bluetooth")
        && connection != QLatin1String("windows"))
        return std::nullopt;
    // Without a USB device the entry carries JSON null, so the key is still present.
    const QJsonValue device = settings.usbDevice ? QJsonValue(settings.usbDevice->toJson()) : QJsonValue();
    // The entry always has every key; host and port take fixed values rather than values from the
    // settings.
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("connection"), connection},
                       {QStringLiteral("width"), settings.width},
                       {QStringLiteral("host"), QString()},
                       {QStringLiteral("port"), 9100},
                       {QStringLiteral("bluetooth_address"), settings.bluetoothAddress},
                       {QStringLiteral("usb_device"), device},
                       {QStringLiteral("windows_printer"), settings.windowsPrinter}};
}
