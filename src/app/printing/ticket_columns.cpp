/*
 * Derives ticket line lengths from the paper width, reading the width from a printer entry when
 * needed.
 */
#include "printing/ticket_columns.h"

#include "models/json_read.h"

#include <algorithm>

TicketColumns TicketColumns::forWidth(int widthDots)
{
    // For example, 384 dots give 32 and 16 columns, and 576 give 48 and 24; a width under 240
    // clamps to 20 and 10.
    const int normal = std::clamp(widthDots / 12, 20, 48);
    return {normal, std::clamp(normal / 2, 10, 24)};
}

TicketColumns TicketColumns::forPrinter(const QJsonObject &printer)
{
    return forWidth(printerWidth(printer));
}

int TicketColumns::printerWidth(const QJsonObject &printer)
{
    return JsonRead::int32(printer, QStringLiteral("width"), kDefaultWidthDots);
}
