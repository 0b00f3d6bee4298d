/*
 * Reads and draws the GS v 0 raster kept in PrintedImage. isBlack tests one dot by its row and
 * bit, and printedSize applies the mode's doubling. toImage builds a one-bit QImage of the printed
 * size, cut to the given limits. When width is not doubled it copies rows byte for byte, since
 * QImage::Format_Mono uses the same bit order; otherwise it looks up each output pixel through
 * isBlack.
 */
#include "printing/printed_image.h"

#include <algorithm>
#include <cstring>

bool PrintedImage::isBlack(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height)
        return false;
    // Example: x 13, y 2, 49 bytes per row gives byte 99, mask 0x80 >> 5 = 0x04; qsizetype keeps
    // the row offset from overflowing int.
    const auto byte = static_cast<unsigned char>(bits.at(qsizetype(y) * bytesPerRow + x / 8));
    return (byte & (0x80 >> (x % 8))) != 0;
}

QSize PrintedImage::printedSize() const
{
    const int scaleX = (mode & 1) ? 2 : 1;
    const int scaleY = (mode & 2) ? 2 : 1;
    return {width() * scaleX, height * scaleY};
}

QImage PrintedImage::toImage(int maxWidth, int maxHeight) const
{
    const int scaleX = (mode & 1) ? 2 : 1;
    const int scaleY = (mode & 2) ? 2 : 1;
    const QSize full = printedSize();
    // A negative limit counts as 0, so std::clamp always gets low <= high.
    const int imageWidth = std::clamp(full.width(), 0, std::max(maxWidth, 0));
    const int imageHeight = std::clamp(full.height(), 0, std::max(maxHeight, 0));
    if (imageWidth == 0 || imageHeight == 0)
        return {};
    QImage image(imageWidth, imageHeight, QImage::Format_Mono);
    if (image.isNull())
        return image;
    // Index 0 is paper, 1 is a printed dot, as in the data.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Paper first: the doubled path only ORs bits in, and the copy may fill less than the row.
    image.fill(0);
    const qsizetype available = bits.size();
    for (int y = 0; y < imageHeight; ++y) {
        const qsizetype rowStart = qsizetype(y / scaleY) * bytesPerRow;
        uchar *const line = image.scanLine(y);
        if (scaleX == 1) {
            // Same bit order as the printer's: the row is copied as it came.
            const qsizetype count = std::min<qsizetype>((imageWidth + 7) / 8, available - rowStart);
            if (count > 0)
                std::memcpy(line, bits.constData() + rowStart, size_t(count));
            continue;
        }
        for (int x = 0; x < imageWidth; ++x) {
            // Doubled width: pixel 9 reads dot 4 and sets bit 0x40 of byte 1.
            if (isBlack(x / scaleX, y / scaleY))
                line[x / 8] |= uchar(0x80 >> (x % 8));
        }
    }
    return image;
}
