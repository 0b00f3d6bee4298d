/*
 * Reads and writes PrintJob records in the queue's stored JSON form. Enum values travel as
 * lowercase names through paired lookups, and any unknown name falls back to label or pending.
 * fromJson relies on JsonRead for per-key defaults and on TicketDate for the creation time. toJson
 * writes the same seven keys back, so a job survives a round trip through storage.
 */
#include "printing/print_job.h"

#include "core/clock.h"
#include "models/json_format_exception.h"
#include "models/json_read.h"
#include "printing/ticket_date.h"

#include <QJsonValue>

namespace {

const QString kId = QStringLiteral("id");
const QString kType = QStringLiteral("type");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kPayload = QStringLiteral("payload");
const QString kStatus = QStringLiteral("status");
const QString kAttempts = QStringLiteral("attempts");
const QString kLastError = QStringLiteral("last_error");

// Any name other than these two, including the empty text a missing key gives, reads as Label.
PrintJobType typeFromName(const QString &name)
{
    if (name == QLatin1String("preparation"))
        return PrintJobType::Preparation;
    if (name == QLatin1String("receipt"))
        return PrintJobType::Receipt;
    return PrintJobType::Label;
}

// Anything but "printing" or "failed", empty included, leaves the job Pending.
PrintJobStatus statusFromName(const QString &name)
{
    if (name == QLatin1String("printing"))
        return PrintJobStatus::Printing;
    if (name == QLatin1String("failed"))
        return PrintJobStatus::Failed;
    return PrintJobStatus::Pending;
}

QJsonObject payloadFrom(const QJsonObject &json)
{
    const QJsonValue value = json.value(kPayload);
    // A missing or null payload gives an empty object; only a present value of another JSON type
    // is refused.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw JsonFormatException(kPayload, QStringLiteral("expected an object"));
    return value.toObject();
}

} // namespace

PrintJob PrintJob::fromJson(const QJsonObject &json, const Clock &clock)
{
    PrintJob job;
    job.id = JsonRead::text(json, kId);
    job.type = typeFromName(JsonRead::text(json, kType));
    job.createdAt = TicketDate::read(JsonRead::optionalText(json, kCreatedAt), clock);
    job.payload = payloadFrom(json);
    job.status = statusFromName(JsonRead::text(json, kStatus));
    job.attempts = JsonRead::int32(json, kAttempts);
    job.lastError = JsonRead::optionalText(json, kLastError);
    return job;
}

QJsonObject PrintJob::toJson() const
{
    // last_error is written as an explicit null when absent, so all seven keys are always present.
    return QJsonObject{{kId, id},
                       {kType, typeName(type)},
                       {kCreatedAt, createdAtText(createdAt)},
                       {kPayload, payload},
                       {kStatus, statusName(status)},
                       {kAttempts, attempts},
                       {kLastError, lastError ? QJsonValue(*lastError) : QJsonValue(QJsonValue::Null)}};
}

QString PrintJob::reference() const
{
    // Empty when the payload has no order object or its reference is not a string; a numeric
    // reference such as 42 gives "".
    const QJsonValue order = payload.value(QStringLiteral("order"));
    if (!order.isObject())
        return {};
    const QJsonValue reference = order.toObject().value(QStringLiteral("reference"));
    return reference.isString() ? reference.toString() : QString();
}

PrintJob PrintJob::copyWith(PrintJobStatus newStatus, std::optional<int> newAttempts,
                            std::optional<QString> newLastError, bool clearError) const
{
    PrintJob copy = *this;
    copy.status = newStatus;
    if (newAttempts)
        copy.attempts = *newAttempts;
    // clearError wins over newLastError; with neither given the copy has no error, since
    // newLastError defaults to nullopt.
    copy.lastError = clearError ? std::nullopt : std::move(newLastError);
    return copy;
}

QString PrintJob::typeName(PrintJobType type)
{
    // Label breaks to the shared return below, so every path returns a name, even for a value
    // outside the enum.
    switch (type) {
    case PrintJobType::Preparation:
        return QStringLiteral("preparation");
    case PrintJobType::Receipt:
        return QStringLiteral("receipt");
    case PrintJobType::Label:
        break;
    }
    return QStringLiteral("label");
}

QString PrintJob::statusName(PrintJobStatus status)
{
    switch (status) {
    case PrintJobStatus::Printing:
        return QStringLiteral("printing");
    case PrintJobStatus::Failed:
        return QStringLiteral("failed");
    case PrintJobStatus::Pending:
        break;
    }
    return QStringLiteral("pending");
}

// Milliseconds from zzz are padded with three zeros: 14:07:00.123 becomes 14:07:00.123000. No zone
// suffix is written.
QString PrintJob::createdAtText(const QDateTime &dateTime)
{
    // QDateTime keeps milliseconds; the stored form has microseconds.
    return dateTime.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QStringLiteral("000");
}
