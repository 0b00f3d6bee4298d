#include "printing/ticket_date.h"

#include "core/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace {

// True when an ISO-8601 text carries an offset of its own ("Z", "+02:00", "-0500") after its date.
bool hasOffset(QStringView text)
{
    if (text.endsWith(u'Z') || text.endsWith(u'z'))
        return true;
    const QStringView afterDate = text.mid(std::min<qsizetype>(10, text.size()));
    return afterDate.contains(u'+') || afterDate.contains(u'-');
}

} // namespace

QDateTime TicketDate::read(const std::optional<QString> &isoDateTime, const Clock &clock)
{
    const QTimeZone zone = clock.localZone();
    if (isoDateTime && !isoDateTime->isEmpty()) {
        // A wall time is read as if it were UTC, then placed in the clock's zone. Read as the
        // process's local time, as Qt does for a text without offset, it would cost a look-up
        // of the system's zone file for every ticket and job.
        if (!hasOffset(*isoDateTime)) {
            const QDateTime wall = QDateTime::fromString(*isoDateTime + u'Z', Qt::ISODateWithMs);
            if (wall.isValid())
                return QDateTime(wall.date(), wall.time(), zone);
        }
        const QDateTime parsed = QDateTime::fromString(*isoDateTime, Qt::ISODateWithMs);
        if (parsed.isValid()) {
            if (parsed.timeSpec() == Qt::LocalTime)
                return QDateTime(parsed.date(), parsed.time(), zone); // a date without time
            return parsed.toTimeZone(zone);
        }
    }
    return clock.now().toTimeZone(zone);
}

QString TicketDate::format(const std::optional<QString> &isoDateTime, const Clock &clock)
{
    const QDateTime local = read(isoDateTime, clock);
    const QDate date = local.date();
    const QTime time = local.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}
