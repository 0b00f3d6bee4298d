#include "printing/preparation_printer.h"

#include "models/json_read.h"
#include "printing/label_printer_settings.h"
#include "printing/raster_text.h"
#include "printing/ticket_columns.h"
#include "printing/ticket_date.h"
#include "printing/ticket_delivery.h"
#include "printing/ticket_text.h"

namespace {
const QString kDefaultPrinterName = QStringLiteral("Préparation");
const QString kDefaultTestPrinterName = QStringLiteral("Imprimante");
// Pictured lines match the printer's own fonts: 24 dots high, twice that in double size.
constexpr int kPixelSize = 24;
constexpr int kLargePixelSize = 48;

// A line the ASCII ticket cannot show, drawn right to left (centred where the ticket centres);
// null when it needs no picture or none can be drawn, and the line is then written as text.
QByteArray pictureLine(const QString &text, int width, bool large, bool centred)
{
    if (!TicketText::needsPictureInAscii(text))
        return {};
    const Qt::Alignment alignment = centred ? Qt::AlignHCenter : (Qt::AlignRight | Qt::AlignAbsolute);
    // Runs of spaces go, as the text lines' wrapping drops them.
    const QImage picture =
        RasterText::draw(TicketText::forPicture(text).simplified(), LabelPrinterSettings::widthOrDefault(width),
                         large ? kLargePixelSize : kPixelSize, alignment);
    return RasterText::command(picture);
}
} // namespace

PreparationPrinter::PreparationPrinter(PrinterTransport &transport, const Clock &clock)
    : m_transport(transport), m_clock(clock)
{ }

QCoro::Task<> PreparationPrinter::printOn(WaiterOrder order, QJsonObject printer, QString restaurantName, bool takeAway)
{
    const int width = TicketColumns::printerWidth(printer);
    const QString printerName = JsonRead::text(printer, QStringLiteral("name"), kDefaultPrinterName);
    const QByteArray bytes = _build(order, printerName, restaurantName, width, takeAway);
    co_await _send(printer, bytes);
}

QCoro::Task<> PreparationPrinter::testOn(QJsonObject printer)
{
    const QByteArray bytes = buildTestTicket(printer);
    co_await _send(printer, bytes);
}

QString PreparationPrinter::ascii(const QString &text)
{
    return TicketText::transliterated(text);
}

QByteArray PreparationPrinter::_build(const WaiterOrder &order, const QString &printerName,
                                      const QString &restaurantName, int width, bool takeAway) const
{
    const TicketColumns columns = TicketColumns::forWidth(width);
    EscPosBuilder out;
    // Whether the lines written now are centred (a picture is aligned by its own drawing).
    bool centred = false;

    const auto writeLine = [&out, &columns, &centred, width](const QString &text, bool bold = false,
                                                             bool doubleSize = false) {
        const QByteArray picture = pictureLine(text, width, doubleSize, centred);
        if (!picture.isEmpty()) {
            out.image(picture);
            return;
        }
        out.append(_initLine(bold, doubleSize));
        const int limit = doubleSize ? columns.doubleSize : columns.normal;
        for (const QString &line : _wrap(text, limit))
            out.line(ascii(line));
        out.append(_normalReset(bold, doubleSize));
    };
    const auto separator = [&out, &columns] { out.line(ascii(QString(columns.normal, u'-'))); };
    const auto present = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };

    out.initialize().alignCenter().doubleSize().boldOn();
    centred = true;
    writeLine(restaurantName, true, true);
    out.boldOff().normalSize();
    writeLine(printerName, true);
    out.alignLeft();
    centred = false;
    separator();

    // What the kitchen packs to go, before anything else it reads.
    if (takeAway) {
        out.doubleHeight().boldOn().line(QString::fromLatin1(kTakeAwayLine));
        out.normalSize().boldOff();
    }

    if (present(order.tableName))
        writeLine(QStringLiteral("Table : ") + *order.tableName, true);
    writeLine(QStringLiteral("Heure : ") + TicketDate::format(order.createdAt, m_clock));
    if (present(order.waiterName))
        writeLine(QStringLiteral("Serveur : ") + *order.waiterName);
    separator();

    for (const OrderLine &item : order.items) {
        out.doubleSize().boldOn();
        writeLine(QString::number(item.quantity) + QStringLiteral("x ") + item.name, true, true);
        out.boldOff().normalSize();
        if (!item.options.isEmpty())
            writeLine(QStringLiteral("  + ") + item.options.join(QStringLiteral(", ")));
    }

    const QString note = order.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        separator();
        out.doubleSize().boldOn();
        writeLine(QStringLiteral("NOTE : ") + note, true, true);
        out.boldOff().normalSize();
    }
    separator();

    // Each centred block restores left alignment on its own, so either can move or go alone.
    out.alignCenter();
    centred = true;
    writeLine(QStringLiteral("Bon service"));
    out.alignLeft();
    out.alignCenter();
    writeLine(QStringLiteral("Commande ") + order.reference, true, true);
    out.alignLeft();
    centred = false;

    out.lineFeed().lineFeed().lineFeed().feedAndCut();
    return out.bytes();
}

QByteArray PreparationPrinter::buildTestTicket(const QJsonObject &printer)
{
    const TicketColumns columns = TicketColumns::forPrinter(printer);
    const QString name = JsonRead::text(printer, QStringLiteral("name"), kDefaultTestPrinterName);
    const QString dashes(columns.normal, u'-');

    // Unwrapped, but transliterated like the tickets, so a printer name reads right on a
    // printer at its factory code page and cannot smuggle commands either.
    EscPosBuilder out;
    out.initialize().alignCenter().doubleSize().boldOn().line(u"TEST");
    out.normalSize().boldOff().alignLeft();
    out.line(dashes);
    const QString printerLine = QStringLiteral("Imprimante : ") + name;
    const QByteArray picture = pictureLine(printerLine, TicketColumns::printerWidth(printer), false, false);
    if (picture.isEmpty())
        out.line(ascii(printerLine));
    else
        out.image(picture);
    out.line(u"Connexion OK");
    out.line(dashes);
    out.lineFeed().lineFeed().lineFeed().feedAndCut();
    return out.bytes();
}

QCoro::Task<> PreparationPrinter::_send(QJsonObject printer, QByteArray bytes)
{
    co_await deliverTicket<PreparationPrinterException>(m_transport, printer, bytes);
}

QStringList PreparationPrinter::_wrap(const QString &text, int limit)
{
    return TicketText::wrap(text, limit);
}

EscPosBuilder PreparationPrinter::_initLine(bool bold, bool doubleSize)
{
    EscPosBuilder commands;
    if (doubleSize)
        commands.doubleSize();
    if (bold)
        commands.boldOn();
    return commands;
}

EscPosBuilder PreparationPrinter::_normalReset(bool bold, bool doubleSize)
{
    EscPosBuilder commands;
    if (doubleSize || bold)
        commands.normalSize();
    if (bold)
        commands.boldOff();
    return commands;
}
