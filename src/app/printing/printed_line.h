#pragma once

#include "printing/print_alignment.h"
#include "printing/text_style.h"

#include <QList>
#include <QString>

// One line of text as the printer printed it: everything received between two line ends.
// A line keeps the style of each stretch of its text, since emphasis and size may change
// inside a line; the alignment is the one in force when the line started.
struct PrintedLine
{
    struct Run
    {
        QString text;
        TextStyle style;
        bool operator==(const Run &) const = default;
    };

    PrintAlignment alignment = PrintAlignment::Left;
    QList<Run> runs;      // at least one once the line is printed
    int lineSpacing = 30; // dots from this line's top to the next one's (ESC 2 / ESC 3 n)

    [[nodiscard]] QString text() const;
    // The style of the line's first run: the whole line's style unless it changes inside.
    [[nodiscard]] TextStyle style() const;
    // "[C][B][2x] TEXT"; see PrintedJob::transcript() for the format.
    [[nodiscard]] QString transcript() const;

    bool operator==(const PrintedLine &) const = default;
};
