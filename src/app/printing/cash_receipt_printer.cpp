/*
 * Builds a cash receipt as ESC/POS bytes and sends it to a printer. printOn takes the width from
 * the printer's JSON, then build lays out the header, the order details, the lines and the total.
 * Every line goes through writeLine, which draws a line as a raster picture when TicketText says
 * text cannot carry it. When the drawing comes out null, the line is written as Windows-1252 text
 * instead. deliverTicket sends the finished bytes.
 */
#include "printing/cash_receipt_printer.h"

#include "printing/escpos_builder.h"
#include "printing/label_printer_settings.h"
#include "printing/raster_text.h"
#include "printing/ticket_columns.h"
#include "printing/ticket_date.h"
#include "printing/ticket_delivery.h"
#include "printing/ticket_text.h"

#include <QImage>

#include <charconv>
#include <cmath>

namespace {
// Pictured lines match the printer's own fonts: 24 dots high, twice that in double size.
constexpr int kPixelSize = 24;
// Used for the restaurant name and the total, which print in double size.
constexpr int kLargePixelSize = 48;
} // namespace

CashReceiptPrinter::CashReceiptPrinter(PrinterTransport &transport, const Clock &clock)
    : m_transport(transport), m_clock(clock)
{ }

QCoro::Task<> CashReceiptPrinter::printOn(QString currency, WaiterOrder order, QString paymentMethod,
                                          QJsonObject printer, QString restaurantName)
{
    // build derives both the separator's column count and the pictures' dot width from this one
    // value.
    const int width = TicketColumns::printerWidth(printer);
    const QByteArray bytes = build(currency, order, paymentMethod, width, restaurantName);
    // The template argument makes a transport failure surface as CashReceiptPrinterException.
    co_await deliverTicket<CashReceiptPrinterException>(m_transport, printer, bytes);
}

QString CashReceiptPrinter::amount(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    // std::to_chars ignores the C locale, which QCoreApplication sets from the environment
    // (a French one would turn the "." into ",").
    char buffer[400];
    // 400 bytes is more than enough for any fixed result below 10^21: at most 21 integer digits, a
    // sign, a point and 2 decimals.
    const auto result = std::abs(value) >= 1e21
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    // to_chars writes only ASCII digits, sign, point and exponent, so decoding as Latin-1 is
    // exact.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QByteArray CashReceiptPrinter::build(const QString &currency, const WaiterOrder &order, const QString &paymentMethod,
                                     int width, const QString &restaurantName) const
{
    const QString separator(TicketColumns::forWidth(width).normal, u'-');
    // An empty table or waiter name counts as absent, so its line is left out.
    const auto present = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    // The amount is followed by the currency code; for example, 12.5 with "MAD" gives "12.50 MAD".
    const auto money = [&currency](double value) { return amount(value) + u' ' + currency; };
    // Pictures span the paper; a width no printer has falls back to the usual one.
    const int dots = LabelPrinterSettings::widthOrDefault(width);

    EscPosBuilder out;
    // A line Windows-1252 cannot show (Arabic) is drawn, right to left; the rest is text.
    const auto writeLine = [&out, dots](const QString &text, bool large) {
        if (TicketText::needsPicture(text)) {
            const int pixelSize = large ? kLargePixelSize : kPixelSize;
            // Large pictures are centred like the header text. Normal ones sit at the right
            // whatever the layout direction, because AlignAbsolute stops Qt from mirroring
            // AlignRight.
            const Qt::Alignment alignment = large ? Qt::AlignHCenter : (Qt::AlignRight | Qt::AlignAbsolute);
            const QImage picture = RasterText::draw(TicketText::forPicture(text), dots, pixelSize, alignment);
            // A null picture falls through to the text path below.
            if (!picture.isNull()) {
                out.image(RasterText::command(picture));
                return;
            }
        }
        out.line1252(text);
    };
    const auto line = [&writeLine](const QString &text) { writeLine(text, false); };

    // initialize comes first because its reset would undo any setting made before it. Centring,
    // double size and bold then apply to the restaurant name.
    out.initialize().selectWpc1252().alignCenter().doubleSize().boldOn();
    writeLine(restaurantName, true);
    // Normal size is restored for the title, and left alignment begins only after the centred
    // title.
    out.normalSize().boldOff();
    line(QStringLiteral("TICKET CAISSE"));
    out.alignLeft();
    line(separator);

    line(QStringLiteral("Référence : ") + order.reference);
    if (present(order.tableName))
        line(QStringLiteral("Table : ") + *order.tableName);
    if (present(order.waiterName))
        line(QStringLiteral("Serveur : ") + *order.waiterName);
    line(QStringLiteral("Date : ") + TicketDate::format(order.createdAt, m_clock));
    line(QStringLiteral("Paiement : ") + paymentMethod);
    line(separator);

    for (const OrderLine &item : order.items) {
        // Quantity then name, so 2 and "Café" give "2x Café". The indented line total and options
        // follow only when present.
        line(QString::number(item.quantity) + QStringLiteral("x ") + item.name);
        if (item.lineTotal)
            line(QStringLiteral("   ") + money(*item.lineTotal));
        if (!item.options.isEmpty())
            line(QStringLiteral("   + ") + item.options.join(QStringLiteral(", ")));
    }
    line(separator);

    out.doubleSize().boldOn();
    // Passing large means a pictured total is centred at 48 dots, matching the double-size text
    // mode set just before.
    writeLine(QStringLiteral("TOTAL : ") + money(order.total), true);
    out.normalSize().boldOff();
    out.lineFeed().lineFeed().lineFeed().feedAndCut();
    return out.bytes();
}
