#pragma once

#include "printing/print_alignment.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <limits>

// A raster image received as GS v 0: rows of bytesPerRow bytes, the most significant bit of
// each byte being the leftmost dot, a set bit printing black.
struct PrintedImage
{
    int bytesPerRow = 0;
    int height = 0; // rows of dots
    int mode = 0;   // GS v 0 m: 0 normal, 1 double width, 2 double height, 3 both
    PrintAlignment alignment = PrintAlignment::Left;
    QByteArray bits; // bytesPerRow x height bytes, row after row

    // Width in dots as sent: every bit of a row is a dot, so 49 bytes make 392 dots.
    [[nodiscard]] int width() const { return bytesPerRow * 8; }
    // Whether the dot at column x, row y of the data prints black (false outside).
    [[nodiscard]] bool isBlack(int x, int y) const;
    // The size on paper, with the mode's scaling applied (may exceed what a QImage holds).
    [[nodiscard]] QSize printedSize() const;
    // The image as printed, one pixel per printer dot, with the mode's scaling applied; only
    // its top-left part of at most maxWidth x maxHeight dots, so that a raster far larger than
    // the paper costs no more than the paper.
    [[nodiscard]] QImage toImage(int maxWidth = std::numeric_limits<int>::max(),
                                 int maxHeight = std::numeric_limits<int>::max()) const;

    bool operator==(const PrintedImage &) const = default;
};
