#pragma once

#include "printing/printed_job.h"

#include <QFont>
#include <QImage>

class QPainter;

// Draws a job on a strip of paper, one pixel per printer dot: black on white, characters in
// cells of 12 x 24 dots (font A) or 9 x 17 (font B) scaled by their size multipliers, lines
// wrapped at the paper's edge as the printer does, rasters dot for dot. Needs a
// QGuiApplication (fonts); may run on any thread.
//
// The paper is at most maxHeight dots long: what lies below is neither laid out nor drawn, so
// the work and the memory of a render are bounded by the paper, whatever the job holds (a line
// of millions of characters, millions of line feeds, a raster far wider than the paper).
class JobRenderer
{
public:
    static constexpr int kMargin = 12;       // blank paper above the first item and below the last
    static constexpr int kCutMarkHeight = 9; // room for the dashed line that shows a cut
    static constexpr int kMaxHeight = 32767; // longer jobs are cut off

    // dotWidth is clamped to 8..2048 (384 for 58 mm paper, 576 for 80 mm), maxHeight to
    // 2 * kMargin..kMaxHeight.
    explicit JobRenderer(int dotWidth, int maxHeight = kMaxHeight);

    [[nodiscard]] int dotWidth() const { return m_dotWidth; }
    [[nodiscard]] int maxHeight() const { return m_maxHeight; }
    [[nodiscard]] QImage render(const PrintedJob &job) const;
    // The length of paper the whole job takes, in dots, beyond the height limit too.
    [[nodiscard]] qint64 fullHeight(const PrintedJob &job) const;

private:
    // Lays out the items from the top, painting when a painter is given, and stops at `limit`;
    // returns the height reached (above `limit` only by the last item's overhang).
    qint64 place(const PrintedJob &job, QPainter *painter, qint64 limit) const;
    // The height of one line's rows, stopping once a row starts at or below `limit`.
    qint64 placeLine(const PrintedLine &line, qint64 top, QPainter *painter, qint64 limit) const;
    void drawCharacter(QPainter &painter, QChar character, const TextStyle &style, const QRect &cell) const;

    int m_dotWidth;
    int m_maxHeight;
    QFont m_font;
    QFont m_boldFont;
};
