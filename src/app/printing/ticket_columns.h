#pragma once

#include <QJsonObject>

// Line lengths of a ticket, derived from the paper width in printer dots (12 dots per
// character of the printer's normal font).
struct TicketColumns
{
    int normal = 32;
    int doubleSize = 16;

    static constexpr int kDefaultWidthDots = 384;

    [[nodiscard]] static TicketColumns forWidth(int widthDots);
    [[nodiscard]] static TicketColumns forPrinter(const QJsonObject &printer);
    // The entry's `width` as an integer (an absent or null one counts as 384); a value that is
    // not a number throws JsonFormatException.
    [[nodiscard]] static int printerWidth(const QJsonObject &printer);
};
