#pragma once

#include <QString>

// The character style a printer applies to the text it receives: emphasis, underline,
// reverse, font and size, as set by ESC E, ESC -, GS B, ESC M, ESC ! and GS !.
struct TextStyle
{
    bool bold = false;
    int underline = 0; // 0 none, 1 one dot thick, 2 two dots thick
    bool reverse = false;
    bool fontB = false;       // 9 x 17 dots instead of 12 x 24
    int widthMultiplier = 1;  // 1..8
    int heightMultiplier = 1; // 1..8

    // The transcript markers, e.g. "[B][2x]"; empty for the plain style.
    [[nodiscard]] QString markers() const;
    // The same markers as a comma-separated list, e.g. "B,2x", for style changes inside a line.
    [[nodiscard]] QString markerList() const;

    bool operator==(const TextStyle &) const = default;
};
