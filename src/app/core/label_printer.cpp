#include "core/label_printer.h"

#include "printing/printer_transport.h"
#include "printing/ticket_columns.h"
#include "printing/ticket_date.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Each character of kAccented becomes the character of kPlain at the same index.
constexpr std::u16string_view kAccented =
    u"àáâãäåçèéêëìíîïñòóôõöùúûüýÿÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ\u2019\u2018\u201C\u201D\u2013\u2014";
constexpr std::string_view kPlain = "aaaaaaceeeeiiiinooooouuuuyyAAAAAACEEEEIIIINOOOOOUUUUY''\"\"--";
static_assert(kAccented.size() == 59 && kPlain.size() == kAccented.size());

struct LabelWords
{
    QString table;
    QString waiter;
    QString note;
};

LabelWords labelWords(QStringView language)
{
    if (language == u"en")
        return {QStringLiteral("Table"), QStringLiteral("Waiter"), QStringLiteral("Note")};
    if (language == u"ar")
        return {QStringLiteral("الطاولة"), QStringLiteral("النادل"), QStringLiteral("ملاحظة")};
    return {QStringLiteral("Table"), QStringLiteral("Serveur"), QStringLiteral("Note")};
}

bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The Arabic label's drawing rules.
constexpr int kFontPixelSize = 20;
constexpr qreal kLineHeight = 1.25 * kFontPixelSize;
constexpr int kMaxRasterRows = 4096;
constexpr int kArabicRuleLength = 30;

// Bidirectional isolates: a value keeps its own direction inside a right-to-left line, so
// '05/03/2024 14:07' does not come out as '14:07 05/03/2024', nor a table '5 bis' as 'bis 5'.
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

QString isolated(QChar isolate, const QString &text)
{
    return isolate + text + kPopDirectionalIsolate;
}

QFont labelFont()
{
    // Arabic-capable first, so the line metrics fit the Arabic glyphs; Latin letters, which
    // the Arabic face lacks, come from its companion. Unhinted, so pictures match across
    // machines.
    QFont font;
    font.setFamilies(QStringList() << QStringLiteral("Noto Sans Arabic") << QStringLiteral("Noto Sans"));
    font.setPixelSize(kFontPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Where the glyphs of a laid-out paragraph actually reach, in layout coordinates. Glyphs from
// a fallback face may stand above or below their line box.
QRectF inkBounds(const QTextLayout &layout)
{
    QRectF ink;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const qsizetype count = std::min(glyphs.size(), positions.size());
        for (qsizetype i = 0; i < count; ++i)
            ink |= font.boundingRect(glyphs.at(i)).translated(positions.at(i));
    }
    return ink;
}

// Draws the text centred, right to left, `width` pixels wide, one line every kLineHeight
// pixels, black on white. Null when nothing can be drawn.
QImage drawParagraph(const QString &text, int width)
{
    // Without a GUI application Qt cannot use fonts at all (it aborts).
    if (width <= 0 || qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return {};

    const QFont font = labelFont();
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // A line break ends a bidirectional paragraph (as U+000A does in Unicode), so every line
    // gets a layout of its own; a final break leaves an empty last line.
    const QStringList paragraphs = text.split(u'\n');
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    layouts.reserve(paragraphs.size());
    qreal lineTop = 0;
    QRectF ink;
    for (const QString &paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            // The line box is kLineHeight high whatever the face's own metrics; ascent and
            // descent share it in their proportion.
            const qreal natural = line.ascent() + line.descent();
            const qreal baseline = lineTop + (natural > 0 ? kLineHeight * line.ascent() / natural : kLineHeight);
            line.setPosition(QPointF(0, baseline - line.ascent()));
            lineTop += kLineHeight;
        }
        layout->endLayout();
        ink |= inkBounds(*layout);
        layouts.push_back(std::move(layout));
    }

    // Padded where glyphs stand out of the paragraph, so none is clipped.
    const int topPadding = ink.isValid() ? std::max(0, static_cast<int>(std::ceil(-ink.top()))) : 0;
    const qreal bottom = ink.isValid() ? std::max(lineTop, ink.bottom()) : lineTop;
    const int height = std::clamp(static_cast<int>(std::ceil(bottom)) + topPadding, 1, kMaxRasterRows);

    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!painter.isActive())
        return {};
    painter.setPen(Qt::black);
    for (const auto &layout : layouts)
        layout->draw(&painter, QPointF(0, topPadding));
    painter.end();
    return image;
}

} // namespace

LabelPrinter::LabelPrinter(PrinterTransport &transport, const Clock &clock)
    : m_transport(transport), m_clock(clock)
{
}

QCoro::Task<> LabelPrinter::printOrder(WaiterOrder order, QString restaurantName, LabelPrinterSettings settings)
{
    if (!settings.isConfigured())
        throw LabelPrinterException(QStringLiteral("Imprimante d’étiquettes non configurée."));

    QByteArray bytes;
    if (settings.language == u"ar") {
        const QByteArray arabic = co_await renderArabicOrder(order, restaurantName, settings.width);
        bytes = arabic;
    } else {
        bytes = renderOrder(settings.language, order, restaurantName, settings.width);
    }

    PrinterAddress address;
    address.connection = settings.connection;
    address.host = settings.host;
    address.port = settings.port;
    address.bluetoothAddress = settings.bluetoothAddress;
    address.usbDevice = settings.usbDevice;
    address.windowsPrinter = settings.windowsPrinter;
    try {
        co_await m_transport.send(address, bytes);
    } catch (const PrinterTransportException &error) {
        throw LabelPrinterException(error.message());
    }
}

QByteArray LabelPrinter::renderOrder(const QString &language, const WaiterOrder &order,
                                     const QString &restaurantName, int width) const
{
    const LabelWords words = labelWords(language);
    const QString rule(TicketColumns::forWidth(width).normal, u'-');
    const QString date = _date(order.createdAt);
    const QString note = order.note.value_or(QString());

    EscPosBuilder out;
    const auto line = [&out](const QString &text) { out.append(_text(text)).lineFeed(); };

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
    const QString rule(kArabicRuleLength, u'-');
    const QString date = isolated(kLeftToRightIsolate, _date(order.createdAt));
    const QString note = order.note.value_or(QString());
    const QString separator = QStringLiteral(" : ");

    EscPosBuilder head;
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
        QString text;
        for (const QString &line : lines)
            text += line + u'\n';

        const QByteArray raster = co_await _arabicRaster(text, width);
        labels += head.bytes();
        labels += raster;
        labels += tail.bytes();
    }
    co_return labels;
}

QCoro::Task<QByteArray> LabelPrinter::_arabicRaster(QString text, int width)
{
    const QImage image = drawParagraph(text, width);
    co_return packRaster(image);
}

QByteArray LabelPrinter::packRaster(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width();
    const int height = rgba.height();
    const int bytesPerRow = (width + 7) / 8;

    constexpr int kHeaderLength = 8;
    QByteArray command(kHeaderLength + qsizetype(bytesPerRow) * height, '\0');
    command[0] = 0x1D; // GS v 0, normal density
    command[1] = 'v';
    command[2] = '0';
    command[3] = 0;
    command[4] = static_cast<char>(bytesPerRow % 256);
    command[5] = static_cast<char>(bytesPerRow / 256 % 256);
    command[6] = static_cast<char>(height % 256);
    command[7] = static_cast<char>(height / 256 % 256);

    char *const bits = command.data() + kHeaderLength;
    for (int y = 0; y < height; ++y) {
        const uchar *pixel = rgba.constScanLine(y);
        char *const row = bits + qsizetype(y) * bytesPerRow;
        for (int x = 0; x < width; ++x, pixel += 4) {
            // 0.299 R + 0.587 G + 0.114 B < 128, in whole numbers so the edge is exact.
            const int luminance = 299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2];
            if (pixel[3] > 128 && luminance < 128000)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return command;
}

QString LabelPrinter::_ascii(const QString &text)
{
    // Code points above U+FFFF are never kept nor replaced, so both halves of a surrogate
    // pair go together and a unit-by-unit walk gives the code-point result.
    QString result;
    result.reserve(text.size());
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        const size_t entry = kAccented.find(code);
        if (entry != std::u16string_view::npos)
            result.append(QLatin1Char(kPlain[entry]));
        else if (code >= 32 && code <= 126)
            result.append(unit);
    }
    return result;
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
    return TicketDate::format(createdAt, m_clock);
}
