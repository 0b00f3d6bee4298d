#include "printing/cash_receipt_printer.h"

#include "printing/escpos_builder.h"
#include "printing/ticket_columns.h"
#include "printing/ticket_date.h"
#include "printing/ticket_delivery.h"

#include <charconv>
#include <cmath>

CashReceiptPrinter::CashReceiptPrinter(PrinterTransport &transport, const Clock &clock)
    : m_transport(transport), m_clock(clock)
{
}

QCoro::Task<> CashReceiptPrinter::printOn(QString currency, WaiterOrder order, QString paymentMethod,
                                          QJsonObject printer, QString restaurantName)
{
    const int width = TicketColumns::printerWidth(printer);
    const QByteArray bytes = build(currency, order, paymentMethod, width, restaurantName);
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
    const auto result = std::abs(value) >= 1e21
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QByteArray CashReceiptPrinter::build(const QString &currency, const WaiterOrder &order, const QString &paymentMethod,
                                     int width, const QString &restaurantName) const
{
    const QString separator(TicketColumns::forWidth(width).normal, u'-');
    const auto present = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    const auto money = [&currency](double value) { return amount(value) + u' ' + currency; };

    EscPosBuilder out;
    out.initialize().alignCenter().doubleSize().boldOn();
    out.line(restaurantName);
    out.normalSize().boldOff();
    out.line(u"TICKET CAISSE");
    out.alignLeft().line(separator);

    out.line(QStringLiteral("Référence : ") + order.reference);
    if (present(order.tableName))
        out.line(QStringLiteral("Table : ") + *order.tableName);
    if (present(order.waiterName))
        out.line(QStringLiteral("Serveur : ") + *order.waiterName);
    out.line(QStringLiteral("Date : ") + TicketDate::format(order.createdAt, m_clock));
    out.line(QStringLiteral("Paiement : ") + paymentMethod);
    out.line(separator);

    for (const OrderLine &item : order.items) {
        out.line(QString::number(item.quantity) + QStringLiteral("x ") + item.name);
        if (item.lineTotal)
            out.line(QStringLiteral("   ") + money(*item.lineTotal));
        if (!item.options.isEmpty())
            out.line(QStringLiteral("   + ") + item.options.join(QStringLiteral(", ")));
    }
    out.line(separator);

    out.doubleSize().boldOn();
    out.line(QStringLiteral("TOTAL : ") + money(order.total));
    out.normalSize().boldOff();
    out.lineFeed().lineFeed().lineFeed().feedAndCut();
    return out.bytes();
}
