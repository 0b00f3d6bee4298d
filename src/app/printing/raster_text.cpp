#include "printing/raster_text.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxRasterRows = 4096;

QFont pictureFont(int pixelSize)
{
    // Arabic-capable first, so the line metrics fit the Arabic glyphs; Latin letters, which
    // the Arabic face lacks, come from its companion. Unhinted, so pictures match across
    // machines.
    QFont font;
    font.setFamilies(QStringList() << QStringLiteral("Noto Sans Arabic") << QStringLiteral("Noto Sans"));
    font.setPixelSize(pixelSize);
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

} // namespace

namespace RasterText {

QImage draw(const QString &text, int width, int pixelSize, Qt::Alignment alignment)
{
    // Without a GUI application Qt cannot use fonts at all (it aborts).
    if (width <= 0 || qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return {};

    const QFont font = pictureFont(pixelSize);
    const qreal lineHeight = 1.25 * pixelSize;
    QTextOption option(alignment);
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
            // The line box is lineHeight high whatever the face's own metrics; ascent and
            // descent share it in their proportion.
            const qreal natural = line.ascent() + line.descent();
            const qreal baseline = lineTop + (natural > 0 ? lineHeight * line.ascent() / natural : lineHeight);
            line.setPosition(QPointF(0, baseline - line.ascent()));
            lineTop += lineHeight;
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

QByteArray command(const QImage &image)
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

} // namespace RasterText
