#pragma once

#include "printed_job.h"

#include <QFont>
#include <QImage>

class QPainter;

// Draws a job on a strip of paper, one pixel per printer dot: black on white, characters in
// cells of 12 x 24 dots (font A) or 9 x 17 (font B) scaled by their size multipliers, lines
// wrapped at the paper's edge as the printer does, rasters dot for dot. Needs a
// QGuiApplication (fonts).
class JobRenderer
{
public:
    static constexpr int kMargin = 12; // blank paper above the first item and below the last
    static constexpr int kCutMarkHeight = 9; // room for the dashed line that shows a cut
    static constexpr int kMaxHeight = 32767; // longer jobs are cut off

    // dotWidth is clamped to 8..2048; 384 for 58 mm paper, 576 for 80 mm.
    explicit JobRenderer(int dotWidth);

    [[nodiscard]] int dotWidth() const { return m_dotWidth; }
    [[nodiscard]] QImage render(const PrintedJob &job) const;

private:
    // Lays out every item from the top, painting when a painter is given; returns the height.
    int place(const PrintedJob &job, QPainter *painter) const;
    int placeLine(const PrintedLine &line, int top, QPainter *painter) const;
    void drawCharacter(QPainter &painter, QChar character, const TextStyle &style,
                       const QRect &cell) const;

    int m_dotWidth;
    QFont m_font;
    QFont m_boldFont;
};
