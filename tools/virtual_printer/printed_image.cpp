/*
 * Reads a raster's packed bits and expands them into a one-bit QImage, doubling the width or the
 * height when the low bits of mode ask for it.
 */
#include "printed_image.h"

bool PrintedImage::isBlack(int x, int y) const
{
    // Coordinates outside the raster read as paper, so callers need no bounds checks.
    if (x < 0 || y < 0 || x >= width() || y >= height)
        return false;
    // Rows are bytesPerRow bytes long, and within a byte the leftmost dot is the highest bit: x =
    // 10 reads byte 1 with mask 0x20.
    const auto byte = static_cast<unsigned char>(bits.at(qsizetype(y) * bytesPerRow + x / 8));
    return (byte & (0x80 >> (x % 8))) != 0;
}

QImage PrintedImage::toImage() const
{
    // Bit 0 doubles the width and bit 1 the height; each output pixel maps back to the source dot
    // at x / scale.
    const int scaleX = (mode & 1) ? 2 : 1;
    const int scaleY = (mode & 2) ? 2 : 1;
    QImage image(width() * scaleX, height * scaleY, QImage::Format_Mono);
    if (image.isNull())
        return image;
    // Index 0 is paper, 1 is a printed dot, as in the data.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isBlack(x / scaleX, y / scaleY))
                image.setPixel(x, y, 1);
        }
    }
    return image;
}
