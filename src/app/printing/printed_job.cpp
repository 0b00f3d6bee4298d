/*
 * Builds and reads a PrintedJob's item list. The decoder adds items through appendItem, which
 * merges consecutive feeds of one kind. growthOf estimates the memory an append would add,
 * applying the same joining rule. The queries filter the variant list by alternative through
 * itemsOfType. transcript writes each item with the TranscriptLine visitor, and render hands the
 * job to JobRenderer.
 */
#include "printing/printed_job.h"

#include "printing/job_renderer.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype kMaxDumpedBytes = 16;

// Computed in 64 bits, then clamped to 0..INT_MAX: INT_MAX + 5 gives INT_MAX, and a negative sum
// gives 0.
int saturatedSum(int a, int b)
{
    const qint64 sum = qint64(a) + b;
    return int(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
}

QString hexDump(const QByteArray &bytes)
{
    // Only the first 16 bytes are shown: 20 bytes print 16 pairs then " +4".
    QString dump = QString::fromLatin1(bytes.left(kMaxDumpedBytes).toHex(' ').toUpper());
    if (bytes.size() > kMaxDumpedBytes)
        dump += QStringLiteral(" +%1").arg(bytes.size() - kMaxDumpedBytes);
    return dump;
}

// Copies every item holding T, keeping the job's order.
template <typename T>
QList<T> itemsOfType(const QList<PrintedJob::Item> &items)
{
    QList<T> found;
    for (const PrintedJob::Item &item : items) {
        if (const T *value = std::get_if<T>(&item))
            found << *value;
    }
    return found;
}

// One transcript line per item.
struct TranscriptLine
{
    QString operator()(const PrintedLine &line) const { return line.transcript(); }
    QString operator()(const PrintedImage &image) const
    {
        return QStringLiteral("[IMAGE %1x%2]").arg(image.width()).arg(image.height);
    }
    QString operator()(const PrintedJob::Feed &feed) const
    {
        // Joined feeds keep one unit, so a dot feed is written in dots and any other feed in
        // lines.
        return feed.dots > 0 ? QStringLiteral("[FEED %1 dots]").arg(feed.dots)
                             : QStringLiteral("[FEED %1]").arg(feed.lines);
    }
    QString operator()(const PrintedJob::Cut &cut) const
    {
        return QStringLiteral("[CUT %1]").arg(PrintedJob::cutKindName(cut.kind));
    }
    QString operator()(const PrintedJob::DrawerPulse &) const { return QStringLiteral("[DRAWER]"); }
    QString operator()(const PrintedJob::RawCommand &command) const
    {
        const QString kind = command.truncated ? QStringLiteral("TRUNCATED") : QStringLiteral("UNKNOWN");
        return u'[' + kind + u' ' + hexDump(command.bytes) + u']';
    }
};

} // namespace

QString PrintedJob::cutKindName(CutKind kind)
{
    switch (kind) {
    case CutKind::Full:
        return QStringLiteral("full");
    case CutKind::Partial:
        return QStringLiteral("partial");
    case CutKind::None:
        // None, and any value outside the enum, is written "none".
        break;
    }
    return QStringLiteral("none");
}

QList<PrintedLine> PrintedJob::lines() const
{
    return itemsOfType<PrintedLine>(m_items);
}

QList<PrintedImage> PrintedJob::images() const
{
    return itemsOfType<PrintedImage>(m_items);
}

QList<PrintedJob::DrawerPulse> PrintedJob::drawerPulses() const
{
    return itemsOfType<DrawerPulse>(m_items);
}

QList<PrintedJob::RawCommand> PrintedJob::unknownCommands() const
{
    return itemsOfType<RawCommand>(m_items);
}

int PrintedJob::feedLines() const
{
    int total = 0;
    for (const Feed &feed : itemsOfType<Feed>(m_items))
        total = saturatedSum(total, feed.lines);
    return total;
}

PrintedJob::CutKind PrintedJob::cut() const
{
    const QList<Cut> cuts = itemsOfType<Cut>(m_items);
    // Only the last cut counts, since a job ends at its cut.
    return cuts.isEmpty() ? CutKind::None : cuts.last().kind;
}

QString PrintedJob::transcript() const
{
    QString text;
    for (const Item &item : m_items)
        text += std::visit(TranscriptLine{}, item) + u'\n';
    // Written after every item, as the job's last line.
    if (m_paperLimitReached)
        text += QStringLiteral("[PAPER LIMIT]\n");
    return text;
}

QImage PrintedJob::render(int dotWidth) const
{
    return JobRenderer(dotWidth).render(*this);
}

bool PrintedJob::joinsFeed(const Item &previous, const Item &next)
{
    // Consecutive feeds of the same unit read as one: three LFs on empty lines are "[FEED 3]".
    const auto *before = std::get_if<Feed>(&previous);
    const auto *after = std::get_if<Feed>(&next);
    // Example: two ESC d 3 at spacing 30 join into one feed of 6 lines; a line feed never joins a
    // dot feed, nor two feeds with different spacings.
    return before && after && (before->dots > 0) == (after->dots > 0) && before->lineSpacing == after->lineSpacing;
}

void PrintedJob::appendItem(Item item)
{
    // Merging keeps the transcript to one [FEED n] line and the list from growing per LF.
    if (!m_items.isEmpty() && joinsFeed(m_items.last(), item)) {
        auto &previous = std::get<Feed>(m_items.last());
        const auto &next = std::get<Feed>(item);
        // Saturated: a stream of millions of feeds must not wrap around to a negative count.
        previous.lines = saturatedSum(previous.lines, next.lines);
        previous.dots = saturatedSum(previous.dots, next.dots);
        return;
    }
    m_items.append(std::move(item));
}

qsizetype PrintedJob::growthOf(const Item &item) const
{
    // Must mirror appendItem: a feed that will be merged adds no item.
    if (!m_items.isEmpty() && joinsFeed(m_items.last(), item))
        return 0;
    // What a heap block costs besides its content: the allocator's and Qt's headers.
    constexpr qsizetype kBlock = 32;
    // The list slot itself, whatever the alternative.
    qsizetype size = sizeof(Item);
    if (const auto *line = std::get_if<PrintedLine>(&item)) {
        // A line with 2 runs of 5 characters adds sizeof(Item) + 32 + 2 runs + 2 × (32 + 10)
        // bytes.
        size += kBlock + line->runs.size() * qsizetype(sizeof(PrintedLine::Run));
        for (const PrintedLine::Run &run : line->runs)
            size += kBlock + run.text.size() * qsizetype(sizeof(QChar));
    } else if (std::holds_alternative<PrintedImage>(item) || std::holds_alternative<RawCommand>(item)) {
        // One block for the byte array's header; its content is copied from the stream and not
        // counted.
        size += kBlock;
    }
    return size;
}
