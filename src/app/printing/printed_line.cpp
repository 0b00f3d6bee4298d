/*
 * Derives a PrintedLine's whole text, leading style and transcript line from its runs. The
 * transcript writes the alignment marker and the first run's style once. After that it adds a {…}
 * marker only where a run's style differs from the run before.
 */
#include "printing/printed_line.h"

namespace {

QString alignmentMarker(PrintAlignment alignment)
{
    switch (alignment) {
    case PrintAlignment::Centre:
        return QStringLiteral("[C]");
    case PrintAlignment::Right:
        return QStringLiteral("[R]");
    case PrintAlignment::Left:
        break;
    }
    return QStringLiteral("[L]");
}

} // namespace

QString PrintedLine::text() const
{
    QString whole;
    for (const Run &run : runs)
        whole += run.text;
    return whole;
}

TextStyle PrintedLine::style() const
{
    // A line without runs has the default style.
    return runs.isEmpty() ? TextStyle{} : runs.first().style;
}

QString PrintedLine::transcript() const
{
    QString line = alignmentMarker(alignment) + style().markers() + u' ';
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // Equal neighbouring styles add no marker, so "{}" appears only on a return to plain.
        if (i > 0 && runs[i].style != runs[i - 1].style)
            line += u'{' + runs[i].style.markerList() + u'}';
        line += runs[i].text;
    }
    return line;
}
