/*
 * Turns a decoded job into a one-bit image of the paper strip. render() runs the layout twice
 * through place(): once without a painter to measure the height, then with one to draw on an image
 * of exactly that height. place() walks the job's items from top to bottom. placeLine() splits a
 * text line into fixed-size cells and wraps them at the paper width. drawCharacter() paints one
 * cell by scaling the 12 x 24 font A glyph box into it.
 */
#include "job_renderer.h"

#include <QPainter>

#include <algorithm>

namespace {

// Font A cell size in dots before any multiplier; drawCharacter scales every glyph from this box,
// font B included.
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 24;
constexpr int kFontBCellWidth = 9;
constexpr int kFontBCellHeight = 17;
// DejaVu Sans Mono at 20 pixels is 12 pixels wide and fits 24 in height.
constexpr int kFontPixelSize = 20;

struct Cell
{
    QChar character;
    TextStyle style;
    int width = 0;
    int height = 0;
};

// Font B at double width gives 18 x 17; font A at double height gives 12 x 48.
QSize cellSize(const TextStyle &style)
{
    const int width = style.fontB ? kFontBCellWidth : kCellWidth;
    const int height = style.fontB ? kFontBCellHeight : kCellHeight;
    return {width * style.widthMultiplier, height * style.heightMultiplier};
}

// Content wider than the paper starts at 0 rather than being pushed off the left edge; centring
// 100 dots on 384 gives a left edge of 142.
int alignedLeft(PrintAlignment alignment, int contentWidth, int paperWidth)
{
    switch (alignment) {
    case PrintAlignment::Centre:
        return std::max(0, (paperWidth - contentWidth) / 2);
    case PrintAlignment::Right:
        return std::max(0, paperWidth - contentWidth);
    case PrintAlignment::Left:
        break;
    }
    return 0;
}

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

// Clamping here keeps every later width calculation positive and the image size bounded.
JobRenderer::JobRenderer(int dotWidth)
    : m_dotWidth(std::clamp(dotWidth, 8, 2048))
    , m_font(printerFont(false))
    , m_boldFont(printerFont(true))
{
}

QImage JobRenderer::render(const PrintedJob &job) const
{
    // Measuring pass: with a null painter nothing is drawn and only heights are summed. A job
    // taller than kMaxHeight is still drawn in full, but everything below the capped image is
    // clipped.
    const int height = std::min(place(job, nullptr), kMaxHeight);
    QImage paper(m_dotWidth, height, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        place(job, &painter);
    }
    // The white-filled RGB32 image, painted without antialiasing, is reduced to one bit per dot
    // with a plain threshold.
    return paper.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
}

int JobRenderer::place(const PrintedJob &job, QPainter *painter) const
{
    // top is the running y of the next item; the returned height adds the bottom margin.
    int top = kMargin;
    for (const PrintedJob::Item &item : job.items()) {
        if (const auto *line = std::get_if<PrintedLine>(&item)) {
            top += placeLine(*line, top, painter);
        } else if (const auto *image = std::get_if<PrintedImage>(&item)) {
            // Rasters are expanded even in the measuring pass, because their height is needed.
            const QImage dots = image->toImage();
            if (painter) {
                const int left = alignedLeft(image->alignment, dots.width(), m_dotWidth);
                painter->drawImage(QPoint(left, top), dots);
            }
            top += dots.height();
        } else if (const auto *feed = std::get_if<PrintedJob::Feed>(&item)) {
            // For example, 3 lines at 30 dots spacing plus 6 dots moves the paper down 96 dots.
            top += feed->lines * feed->lineSpacing + feed->dots;
        } else if (const auto *cut = std::get_if<PrintedJob::Cut>(&item)) {
            if (painter) {
                // A dashed line where the knife went; a partial cut leaves a bridge in the middle.
                const int y = top + kCutMarkHeight / 2;
                // A partial cut leaves a gap of m_dotWidth/8 on each side of the centre; a full
                // cut has a bridge of 0, so every dash is drawn.
                const int bridge = cut->kind == PrintedJob::CutKind::Partial ? m_dotWidth / 8 : 0;
                for (int x = 0; x < m_dotWidth; x += 8) {
                    // Dashes are 4 dots long and repeat every 8 dots, and x + 2 is a dash's
                    // midpoint. On 384 dots the centre is 192 and the bridge is 48, so dashes
                    // whose midpoint lies within 48 of 192 are skipped.
                    if (std::abs(x + 2 - m_dotWidth / 2) >= bridge)
                        painter->fillRect(x, y, 4, 1, Qt::black);
                }
            }
            top += kCutMarkHeight;
        }
        // Drawer pulses and unknown commands leave nothing on paper.
    }
    return top + kMargin;
}

int JobRenderer::placeLine(const PrintedLine &line, int top, QPainter *painter) const
{
    // Each character becomes one cell carrying its own style and size, so runs of mixed sizes wrap
    // together as one line.
    QList<Cell> cells;
    for (const PrintedLine::Run &run : line.runs) {
        const QSize size = cellSize(run.style);
        for (const QChar character : run.text)
            cells.append(Cell{character, run.style, size.width(), size.height()});
    }
    // An empty line still advances the paper, by the larger of its spacing and its current style's
    // cell height.
    if (cells.isEmpty())
        return std::max(line.lineSpacing, cellSize(line.style()).height());

    // The printer wraps at the paper's edge, character by character.
    int height = 0;
    qsizetype start = 0;
    while (start < cells.size()) {
        qsizetype end = start;
        int rowWidth = 0;
        int rowHeight = 0;
        // The first cell of a row is always taken, even if it is wider than the paper, so the loop
        // always advances. For example, double-width font A cells (24 dots each) on 128 dots fit
        // five to a row (120 dots), and the sixth starts the next row.
        while (end < cells.size() && (end == start || rowWidth + cells[end].width <= m_dotWidth)) {
            rowWidth += cells[end].width;
            rowHeight = std::max(rowHeight, cells[end].height);
            ++end;
        }
        if (painter) {
            int x = alignedLeft(line.alignment, rowWidth, m_dotWidth);
            // Cells in a row share the bottom edge of the tallest cell, so smaller characters
            // stand on the same line as larger ones.
            const int bottom = top + height + rowHeight;
            for (qsizetype i = start; i < end; ++i) {
                const QRect rect(x, bottom - cells[i].height, cells[i].width, cells[i].height);
                drawCharacter(*painter, cells[i].character, cells[i].style, rect);
                x += cells[i].width;
            }
        }
        // Each row advances by its tallest cell or by the line spacing, whichever is larger.
        height += std::max(line.lineSpacing, rowHeight);
        start = end;
    }
    return height;
}

void JobRenderer::drawCharacter(QPainter &painter, QChar character, const TextStyle &style,
                                const QRect &cell) const
{
    const QColor ink = style.reverse ? Qt::white : Qt::black;
    // Reverse printing fills the cell black first, then draws the glyph in white.
    if (style.reverse)
        painter.fillRect(cell, Qt::black);
    painter.save();
    painter.translate(cell.topLeft());
    // Scaling maps the 12 x 24 reference box onto the cell. A font B cell of 9 x 17 squeezes the
    // glyph to 0.75 by about 0.71; a double-width cell stretches it by 2.
    painter.scale(double(cell.width()) / kCellWidth, double(cell.height()) / kCellHeight);
    painter.setFont(style.bold ? m_boldFont : m_font);
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, kCellWidth, kCellHeight), Qt::AlignCenter, QString(character));
    painter.restore();
    // The underline is capped at 2 dots thick and drawn along the cell's bottom edge, in the
    // glyph's ink, so reversed text gets a white underline.
    if (style.underline > 0) {
        const int thickness = std::min(style.underline, 2);
        painter.fillRect(cell.left(), cell.bottom() + 1 - thickness, cell.width(), thickness, ink);
    }
}
