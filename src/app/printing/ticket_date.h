#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Clock;

// The date printed on tickets and labels: day/month/year hour:minute in local time.
class TicketDate
{
public:
    // Formats an ISO-8601 date-time in the clock's local zone, as '05/03/2024 14:07' (year not
    // padded, 24-hour clock). A text without offset is a local wall time; a missing or
    // unreadable text prints the clock's current time.
    [[nodiscard]] static QString format(const std::optional<QString> &isoDateTime, const Clock &clock);
    // The same reading as a date-time in the clock's zone: the clock's current time when the
    // text is missing or unreadable.
    [[nodiscard]] static QDateTime read(const std::optional<QString> &isoDateTime, const Clock &clock);
};
