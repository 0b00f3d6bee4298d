#include "printing/ticket_date.h"

#include "core/clock.h"

#include <QDateTime>
#include <QTimeZone>

QString TicketDate::format(const std::optional<QString> &isoDateTime, const Clock &clock)
{
    const QTimeZone zone = clock.localZone();
    QDateTime parsed;
    if (isoDateTime)
        parsed = QDateTime::fromString(*isoDateTime, Qt::ISODateWithMs);

    QDateTime local;
    if (!parsed.isValid())
        local = clock.now().toTimeZone(zone);
    else if (parsed.timeSpec() == Qt::LocalTime)
        // Qt reads a text without offset in the process's zone; the ticket means the clock's.
        local = QDateTime(parsed.date(), parsed.time(), zone);
    else
        local = parsed.toTimeZone(zone);

    const QDate date = local.date();
    const QTime time = local.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}
