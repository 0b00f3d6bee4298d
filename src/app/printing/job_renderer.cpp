/*
 * Lays out and paints a decoded job onto a monochrome strip. render first measures with place and
 * no painter to size the image. It then runs place again with a QPainter on a greyscale buffer and
 * thresholds the result to one bit per dot. fullHeight runs the same layout with no limit. Both
 * passes must lay out identically, because the first fixes the height the second paints into.
 */
#include "printing/job_renderer.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

constexpr int kCellWidth = 12;
constexpr int kCellHeight = 24;
constexpr int kFontBCellWidth = 9;
constexpr int kFontBCellHeight = 17;
// DejaVu Sans Mono at 20 pixels is 12 pixels wide and fits 24 in height.
constexpr int kFontPixelSize = 20;

// Font A cells are 12 x 24 and font B cells 9 x 17, each scaled by the multipliers: double width
// in font A gives 24 x 24.
QSize cellSize(const TextStyle &style)
{
    const int width = style.fontB ? kFontBCellWidth : kCellWidth;
    const int height = style.fontB ? kFontBCellHeight : kCellHeight;
    return {width * style.widthMultiplier, height * style.heightMultiplier};
}

// Clamped at 0, so content wider than the paper starts at the left edge. For example, 200 dots
// centred on 384 start at 92.
int alignedLeft(PrintAlignment alignment, qint64 contentWidth, int paperWidth)
{
    switch (alignment) {
    case PrintAlignment::Centre:
        return int(std::max<qint64>(0, (paperWidth - contentWidth) / 2));
    case PrintAlignment::Right:
        return int(std::max<qint64>(0, paperWidth - contentWidth));
    case PrintAlignment::Left:
        break;
    }
    return 0;
}

// A position in the characters of a line: run, then character within the run.
struct LineCursor
{
    const PrintedLine *line;
    qsizetype run = 0;
    qsizetype index = 0;

    // Skips runs with no text left.
    void settle()
    {
        while (run < line->runs.size() && index >= line->runs.at(run).text.size()) {
            ++run;
            index = 0;
        }
    }
    [[nodiscard]] bool atEnd() const { return run >= line->runs.size(); }
    [[nodiscard]] QChar character() const { return line->runs.at(run).text.at(index); }
    [[nodiscard]] const TextStyle &style() const { return line->runs.at(run).style; }
    void advance()
    {
        ++index;
        settle();
    }
};

QFont printerFont(bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(kFontPixelSize);
    font.setBold(bold);
    // Thermal dots are on or off.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

JobRenderer::JobRenderer(int dotWidth, int maxHeight)
    : m_dotWidth(std::clamp(dotWidth, 8, 2048)),
      m_maxHeight(std::clamp(maxHeight, 2 * kMargin, kMaxHeight)),
      m_font(printerFont(false)),
      m_boldFont(printerFont(true))
{ }

QImage JobRenderer::render(const PrintedJob &job) const
{
    // The measuring pass stops at m_maxHeight, so a huge job costs no more than the visible paper.
    // The bottom margin is then added and the total clamped again.
    const int height = int(std::min<qint64>(place(job, nullptr, m_maxHeight) + kMargin, m_maxHeight));
    // One byte per dot while painting: a quarter of the memory of a colour image.
    QImage paper(m_dotWidth, height, QImage::Format_Grayscale8);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        place(job, &painter, height);
    }
    return paper.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
}

qint64 JobRenderer::fullHeight(const PrintedJob &job) const
{
    return place(job, nullptr, std::numeric_limits<qint64>::max()) + kMargin;
}

qint64 JobRenderer::place(const PrintedJob &job, QPainter *painter, qint64 limit) const
{
    qint64 top = kMargin;
    for (const PrintedJob::Item &item : job.items()) {
        // An item that starts at or past the limit is dropped, but one starting just above it is
        // placed whole, so the returned height can exceed the limit.
        if (top >= limit)
            break; // nothing below the end of the paper is seen
        if (const auto *line = std::get_if<PrintedLine>(&item)) {
            top += placeLine(*line, top, painter, limit);
        } else if (const auto *image = std::get_if<PrintedImage>(&item)) {
            const QSize printed = image->printedSize();
            if (painter) {
                const int left = alignedLeft(image->alignment, printed.width(), m_dotWidth);
                // Only the part that lands on the paper is converted.
                const QImage dots = image->toImage(m_dotWidth - left, int(std::min<qint64>(limit - top, kMaxHeight)));
                painter->drawImage(QPoint(left, int(top)), dots);
            }
            top += printed.height();
        } else if (const auto *feed = std::get_if<PrintedJob::Feed>(&item)) {
            // Computed in qint64 so that millions of feed lines cannot overflow an int; the limit
            // check at the loop head then stops the items that follow.
            top += qint64(feed->lines) * feed->lineSpacing + feed->dots;
        } else if (const auto *cut = std::get_if<PrintedJob::Cut>(&item)) {
            if (painter) {
                // A dashed line where the knife went; a partial cut leaves a bridge in the middle.
                const int y = int(top) + kCutMarkHeight / 2;
                // For a partial cut on 384 dots the bridge is 48: dashes whose centre x + 2 lies
                // within 48 of 192 are skipped, leaving a gap of about 96 dots.
                const int bridge = cut->kind == PrintedJob::CutKind::Partial ? m_dotWidth / 8 : 0;
                for (int x = 0; x < m_dotWidth; x += 8) {
                    if (std::abs(x + 2 - m_dotWidth / 2) >= bridge)
                        painter->fillRect(x, y, 4, 1, Qt::black);
                }
            }
            top += kCutMarkHeight;
        }
        // Drawer pulses and unknown commands leave nothing on paper.
    }
    return top;
}

qint64 JobRenderer::placeLine(const PrintedLine &line, qint64 top, QPainter *painter, qint64 limit) const
{
    LineCursor start{&line};
    start.settle();
    // A line with no text still advances the paper by its spacing or by the height of its style's
    // cell, whichever is larger.
    if (start.atEnd())
        return std::max(line.lineSpacing, cellSize(line.style()).height());

    // The printer wraps at the paper's edge, character by character.
    qint64 height = 0;
    while (!start.atEnd() && top + height < limit) {
        LineCursor end = start;
        int rowWidth = 0;
        int rowHeight = 0;
        bool first = true;
        // The first character of a row is always taken, even when it is wider than the paper, so
        // every row consumes text and the loop ends.
        while (!end.atEnd()) {
            const QSize size = cellSize(end.style());
            if (!first && rowWidth + size.width() > m_dotWidth)
                break;
            rowWidth += size.width();
            rowHeight = std::max(rowHeight, size.height());
            first = false;
            end.advance();
        }
        if (painter) {
            int x = alignedLeft(line.alignment, rowWidth, m_dotWidth);
            const qint64 bottom = top + height + rowHeight;
            for (LineCursor at = start; at.run != end.run || at.index != end.index; at.advance()) {
                const QSize size = cellSize(at.style());
                const QRect rect(x, int(bottom - size.height()), size.width(), size.height());
                drawCharacter(*painter, at.character(), at.style(), rect);
                x += size.width();
            }
        }
        // A row is at least lineSpacing high; a row holding a taller character pushes the next row
        // down by that character's height.
        height += std::max(line.lineSpacing, rowHeight);
        start = end;
    }
    return height;
}

void JobRenderer::drawCharacter(QPainter &painter, QChar character, const TextStyle &style, const QRect &cell) const
{
    const QColor ink = style.reverse ? Qt::white : Qt::black;
    if (style.reverse)
        painter.fillRect(cell, Qt::black);
    painter.save();
    painter.translate(cell.topLeft());
    // Glyphs are laid out in a font-A cell and the painter is scaled to the real cell, so font B
    // and the size multipliers reuse one font.
    painter.scale(double(cell.width()) / kCellWidth, double(cell.height()) / kCellHeight);
    painter.setFont(style.bold ? m_boldFont : m_font);
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, kCellWidth, kCellHeight), Qt::AlignCenter, QString(character));
    painter.restore();
    if (style.underline > 0) {
        // Thickness is capped at 2 dots and drawn at the cell's bottom in the ink colour, which is
        // white on a reversed cell.
        const int thickness = std::min(style.underline, 2);
        painter.fillRect(cell.left(), cell.bottom() + 1 - thickness, cell.width(), thickness, ink);
    }
}
