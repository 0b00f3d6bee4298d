#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <Qt>

// Text drawn by Qt's text engine and sent as an ESC/POS raster image (GS v 0): the way to put
// a script on paper that no code page of the printer holds (Arabic, shaped right to left).
namespace RasterText {

// Draws the text right to left, one line per line break (wrapped at word boundaries when
// too long), `width` pixels wide with one pixel per printer dot, lines of 1.25 times the
// font's pixel size, black on white, in a face that holds Arabic and Latin letters. At most
// 4096 rows. Null when nothing can be drawn (no QGuiApplication, or no width).
[[nodiscard]] QImage draw(const QString &text, int width, int pixelSize, Qt::Alignment alignment);

// GS v 0 of an RGBA8888 image: a dot prints black when its alpha is above 128 and its
// luminance below 128. Rows are padded to whole bytes with white dots. Empty for a null image.
[[nodiscard]] QByteArray command(const QImage &image);

} // namespace RasterText
