/*
 * Renders a queued job into a preview without reaching a printer. draw runs the job through a
 * PrintQueueService whose transport only collects bytes, then hands those bytes and the paper
 * width to JobPicture::draw on a worker thread. Oversized payloads and renderer exceptions come
 * back as refusal pictures carrying a message.
 */
#include "printing/print_job_picture.h"

#include "core/run_on_worker_thread.h"
#include "models/json_read.h"
#include "printing/print_queue_service.h"
#include "printing/printer_transport.h"
#include "printing/ticket_columns.h"

#include <QJsonDocument>

namespace {

// Keeps what a renderer sends instead of reaching a printer.
class KeepingTransport : public PrinterTransport
{
public:
    QCoro::Task<> send(PrinterAddress, QByteArray bytes) override
    {
        // Appends rather than replaces, so a renderer that sends in several calls leaves all its
        // bytes, in order.
        m_bytes += bytes;
        co_return;
    }
    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The user-facing text of whatever stopped a renderer.
QString failureText(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    // An exception with an empty message still gives the user a fallback text.
    return text.isEmpty() ? QStringLiteral("Aperçu impossible.") : text;
}

} // namespace

int PrintJobPicture::dotWidthOf(const PrintJob &job)
{
    constexpr int kDefault = TicketColumns::kDefaultWidthDots;
    try {
        if (job.type == PrintJobType::Label)
            return JsonRead::int32(job.payload, QStringLiteral("width"), kDefault);
        const QJsonObject printer =
            JsonRead::objectOrNothing(job.payload, QStringLiteral("printer")).value_or(QJsonObject());
        return TicketColumns::printerWidth(printer);
    } catch (const std::exception &) {
        return kDefault; // a width of the wrong type draws on the usual paper
    }
}

QCoro::Task<JobPicture> PrintJobPicture::draw(PrintJob job, SessionStore &session, std::shared_ptr<const Clock> clock)
{
    const int dotWidth = dotWidthOf(job);
    // Measured on the compact JSON text: a 600 KB payload exceeds 512 × 1024 = 524288 bytes and is
    // refused before any renderer runs.
    const qsizetype payloadBytes = QJsonDocument(job.payload).toJson(QJsonDocument::Compact).size();
    if (payloadBytes > kMaxPayloadBytes)
        co_return JobPicture::refusal(JobPicture::tooLargeMessage(payloadBytes, kMaxPayloadBytes), dotWidth);

    const auto transport = std::make_shared<KeepingTransport>();
    PrintQueuePrinters printers;
    // Every transport request returns the same keeper, so all sends land in one buffer, which is
    // read after printDirect ends.
    printers.transport = [transport] { return transport; };
    printers.clock = std::move(clock);
    PrintQueueService renderers(session, printers);
    std::optional<QString> failure;
    try {
        co_await renderers.printDirect(job);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (failure)
        co_return JobPicture::refusal(*failure, dotWidth);

    // Named before the wait: g++ 12 destroys a lambda written inside a co_await twice.
    const QByteArray bytes = transport->bytes();
    auto drawing = [bytes, dotWidth] { return JobPicture::draw(bytes, dotWidth); };
    const JobPicture picture = co_await runOnWorkerThread(std::move(drawing));
    co_return picture;
}
