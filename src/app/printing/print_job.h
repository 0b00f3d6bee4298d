#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

class Clock;

// Which renderer prints a job. Stored by name.
enum class PrintJobType { Label, Preparation, Receipt };

// Where a job stands in the queue. Stored by name.
enum class PrintJobStatus { Pending, Printing, Failed };

// One print waiting in the persistent print queue: everything its renderer needs is in the
// payload, so the job can be printed again after a restart.
//
// Payload keys by type:
// - preparation: order (only the lines routed to this printer), printer (printer entry),
//   restaurant_name
// - receipt: order, printer, restaurant_name, currency, payment_method
// - label: order, restaurant_name, language, arabic_font_size, width, connection, host, port,
//   bluetooth_address, usb_device (storage form or null), windows_printer
struct PrintJob
{
    QString id;
    PrintJobType type = PrintJobType::Label;
    QDateTime createdAt; // in the local zone of the clock that made or read it
    QJsonObject payload;
    PrintJobStatus status = PrintJobStatus::Pending;
    int attempts = 0;                 // failed attempts so far
    std::optional<QString> lastError; // set only while the job is failed

    // Missing keys and unknown enum names fall back (id empty, type label, status pending,
    // attempts 0, payload empty, created_at unreadable or missing: the clock's now). A value of
    // the wrong JSON type throws JsonFormatException, so a damaged queue is not half read.
    [[nodiscard]] static PrintJob fromJson(const QJsonObject &json, const Clock &clock);
    // Keys id, type, created_at (local wall time without zone, six fraction digits), payload,
    // status, attempts, last_error (null when there is none).
    [[nodiscard]] QJsonObject toJson() const;

    // The payload's order reference, or empty when there is none.
    [[nodiscard]] QString reference() const;

    // A copy in the new status; attempts when given, and the given error (none when not
    // given or when clearError is set), so a status change drops the old error text.
    [[nodiscard]] PrintJob copyWith(PrintJobStatus newStatus, std::optional<int> newAttempts = std::nullopt,
                                    std::optional<QString> newLastError = std::nullopt, bool clearError = false) const;

    [[nodiscard]] static QString typeName(PrintJobType type);
    [[nodiscard]] static QString statusName(PrintJobStatus status);
    // The stored form of a creation time: '2024-03-05T14:07:00.123000'.
    [[nodiscard]] static QString createdAtText(const QDateTime &dateTime);

    bool operator==(const PrintJob &) const = default;
};
