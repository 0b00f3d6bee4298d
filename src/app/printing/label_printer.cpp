/*
 * Builds one label per order line and sends the whole batch through PrinterTransport. printOrder
 * checks the settings and picks renderOrder for ESC/POS text or renderArabicOrder for raster
 * labels, depending on the language. It turns transport failures into LabelPrinterException. Both
 * renderers repeat the restaurant, reference, table, waiter, date, item, options and note on every
 * label, and each label ends with a feed and cut.
 */
#include "printing/label_printer.h"

#include "printing/printer_transport.h"
#include "printing/raster_text.h"
#include "printing/ticket_columns.h"
#include "printing/ticket_date.h"
#include "printing/ticket_text.h"

#include <QImage>
#include <QStringList>

namespace {

struct LabelWords
{
    QString table;
    QString waiter;
    QString note;
};

// Only exact matches count: "EN" or "en-GB" fall back to the French words.
LabelWords labelWords(QStringView language)
{
    if (language == u"en")
        return {QStringLiteral("Table"), QStringLiteral("Waiter"), QStringLiteral("Note")};
    if (language == u"ar")
        return {QStringLiteral("الطاولة"), QStringLiteral("النادل"), QStringLiteral("ملاحظة")};
    return {QStringLiteral("Table"), QStringLiteral("Serveur"), QStringLiteral("Note")};
}

// A null optional and an empty string both hide the line, so an empty table name prints no "Table
// : ".
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The Arabic label's drawing rules.
constexpr int kLabelFontPixelSize = 20;
constexpr int kArabicRuleLength = 30;

// Bidirectional isolates: a value keeps its own direction inside a right-to-left line, so
// '05/03/2024 14:07' does not come out as '14:07 05/03/2024', nor a table '5 bis' as 'bis 5'.
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

// Wraps text between an opening isolate and PDI. Callers pick LRI for the date, and FSI for values
// whose direction comes from their first strong letter.
QString isolated(QChar isolate, const QString &text)
{
    return isolate + text + kPopDirectionalIsolate;
}

} // namespace

LabelPrinter::LabelPrinter(PrinterTransport &transport, const Clock &clock) : m_transport(transport), m_clock(clock)
{ }

QCoro::Task<> LabelPrinter::printOrder(WaiterOrder order, QString restaurantName, LabelPrinterSettings settings)
{
    if (!settings.isConfigured())
        throw LabelPrinterException(QStringLiteral("Imprimante d’étiquettes non configurée."));

    QByteArray bytes;
    if (settings.language == u"ar") {
        // renderArabicOrder takes its arguments by value, so they stay alive across its
        // suspensions.
        const QByteArray arabic = co_await renderArabicOrder(order, restaurantName, settings.width);
        bytes = arabic;
    } else {
        bytes = renderOrder(settings.language, order, restaurantName, settings.width);
    }

    const PrinterAddress address = settings.address();
    try {
        // Only PrinterTransportException is converted; any other exception from send passes
        // through unchanged.
        co_await m_transport.send(address, bytes);
    } catch (const PrinterTransportException &error) {
        throw LabelPrinterException(error.message());
    }
}

QByteArray LabelPrinter::renderOrder(const QString &language, const WaiterOrder &order, const QString &restaurantName,
                                     int width) const
{
    const LabelWords words = labelWords(language);
    // The column count comes from the paper width, so the rule spans a full line and the wrapping
    // matches the label.
    const int columns = TicketColumns::forWidth(width).normal;
    const QString rule(columns, u'-');
    const QString date = _date(order.createdAt);
    const QString note = order.note.value_or(QString());

    // Wrapped here at word boundaries: the printer itself would cut words in two.
    EscPosBuilder out;
    const auto line = [&out, columns](const QString &text) {
        for (const QString &piece : TicketText::wrap(text, columns))
            out.append(_text(piece)).lineFeed();
    };

    // Each label restarts with initialize, so styles left on by one label cannot leak into the
    // next. An order with no items yields an empty stream.
    for (const OrderLine &item : order.items) {
        out.initialize();
        out.alignCenter().boldOn();
        line(restaurantName);
        out.boldOff();
        line(order.reference);
        out.alignLeft();
        if (present(order.tableName))
            line(words.table + QStringLiteral(" : ") + *order.tableName);
        if (present(order.waiterName))
            line(words.waiter + QStringLiteral(" : ") + *order.waiterName);
        line(date);
        line(rule);
        out.boldOn();
        line(QString::number(item.quantity) + QStringLiteral("x ") + item.name);
        out.boldOff();
        if (!item.options.isEmpty())
            line(QStringLiteral("+ ") + item.options.join(QStringLiteral(", ")));
        // A note of only spaces counts as none; any other note is printed untrimmed, after its own
        // rule.
        if (!note.trimmed().isEmpty()) {
            line(rule);
            line(words.note + QStringLiteral(" : ") + note);
        }
        line(rule);
        out.feedAndCut();
    }
    return out.bytes();
}

QCoro::Task<QByteArray> LabelPrinter::renderArabicOrder(WaiterOrder order, QString restaurantName, int width)
{
    const LabelWords words = labelWords(u"ar");
    // The rule has a fixed 30 dashes rather than the column count that text labels use.
    const QString rule(kArabicRuleLength, u'-');
    const QString date = isolated(kLeftToRightIsolate, _date(order.createdAt));
    const QString note = order.note.value_or(QString());
    const QString separator = QStringLiteral(" : ");

    EscPosBuilder head;
    // head and tail are built once, and their bytes are reused around every raster.
    head.initialize().alignCenter();
    EscPosBuilder tail;
    tail.lineFeed().lineFeed().feedAndCut();

    QByteArray labels;
    for (const OrderLine &item : order.items) {
        QStringList lines;
        lines.append(isolated(kFirstStrongIsolate, restaurantName));
        lines.append(isolated(kFirstStrongIsolate, order.reference));
        if (present(order.tableName))
            lines.append(words.table + separator + isolated(kFirstStrongIsolate, *order.tableName));
        if (present(order.waiterName))
            lines.append(words.waiter + separator + isolated(kFirstStrongIsolate, *order.waiterName));
        lines.append(date);
        lines.append(rule);
        lines.append(QString::number(item.quantity) + QStringLiteral("x ") + item.name);
        if (!item.options.isEmpty())
            lines.append(QStringLiteral("+ ") + item.options.join(QStringLiteral(", ")));
        if (!note.trimmed().isEmpty()) {
            lines.append(rule);
            lines.append(words.note + separator + isolated(kFirstStrongIsolate, note));
        }
        // A newline follows each line, so the whole label is drawn as one raster block.
        QString text;
        for (const QString &line : lines)
            text += line + u'\n';

        // Each label is rasterised and appended before the next starts, so the labels keep the
        // order of the items.
        const QByteArray raster = co_await _arabicRaster(text, width);
        labels += head.bytes();
        labels += raster;
        labels += tail.bytes();
    }
    co_return labels;
}

QCoro::Task<QByteArray> LabelPrinter::_arabicRaster(QString text, int width)
{
    const QImage image = RasterText::draw(text, width, kLabelFontPixelSize, Qt::AlignHCenter);
    co_return packRaster(image);
}

QByteArray LabelPrinter::packRaster(const QImage &image)
{
    return RasterText::command(image);
}

QString LabelPrinter::_ascii(const QString &text)
{
    return TicketText::transliterated(text);
}

EscPosBuilder LabelPrinter::_text(const QString &text)
{
    // _ascii leaves only 32..126, so nothing from data can become a command.
    EscPosBuilder bytes;
    bytes.text(_ascii(text));
    return bytes;
}

QString LabelPrinter::_date(const std::optional<QString> &createdAt) const
{
    // What is shown when createdAt is absent is left to TicketDate and the injected clock.
    return TicketDate::format(createdAt, m_clock);
}
