/*
 * Decodes an ESC/POS stream into jobs of printed lines, feeds, cuts, drawer pulses, images and raw
 * commands. feed() appends incoming bytes to m_pending and calls decodeNext() repeatedly, which
 * dispatches on the prefix byte to decodeEsc, decodeGs or decodeDle and returns the length it
 * consumed, or 0 to wait for more bytes. Consumed bytes join the current job's raw bytes through
 * take(), and decoded items go through keep(), which enforces the size limit. The style,
 * alignment, code page and tab stops are shared state that affects the current line until
 * endLine() records it. Cuts and finish() move the job into m_jobs, which takeJobs() hands out;
 * call finish() after the last feed().
 */
#include "printing/escpos_decoder.h"
#include "printing/escpos_bytes.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using namespace escpos_bytes;

constexpr int kDefaultLineSpacing = 30; // dots: 1/6 inch at 180 dpi, the usual power-on value
// A tab without stops set by ESC D advances to the next multiple of this column count.
constexpr int kDefaultTabWidth = 8;
// ESC D takes at most this many stops, which also bounds the search for its NUL terminator.
constexpr int kMaxTabStops = 32;
// A declared data length above this is taken as garbage, not waited for: only the
// command's fixed part is skipped.
constexpr qsizetype kMaxCommandBytes = 16 * 1024 * 1024;

// Status requests kept until they are answered.
constexpr qsizetype kMaxStatusRequests = 256;

unsigned char byteAt(QByteArrayView input, qsizetype index)
{
    // Read as unsigned so that comparisons such as >= 0x20 treat bytes 0x80..0xFF as high values,
    // not negative ones.
    return static_cast<unsigned char>(input[index]);
}

int word(QByteArrayView input, qsizetype index)
{
    // Little-endian pair: bytes 0x30 0x01 give 0x130 = 304.
    return byteAt(input, index) | (byteAt(input, index + 1) << 8);
}

// Total lengths of the commands that print nothing here but whose layout is fixed, so that
// their parameters are not read as text.
struct FixedCommand
{
    char prefix;
    char command;
    // Total bytes including the prefix and command byte: {kEsc, 'W', 10} means ESC W followed by 8
    // parameter bytes.
    qsizetype length;
};

// Kept out of clang-format: one line per command prefix.
// clang-format off
constexpr FixedCommand kFixedCommands[] = {
    {kEsc, ' ', 3}, {kEsc, '$', 4}, {kEsc, '%', 3}, {kEsc, '<', 2}, {kEsc, '=', 3},
    {kEsc, '?', 3}, {kEsc, 'G', 3}, {kEsc, 'L', 2}, {kEsc, 'R', 3}, {kEsc, 'S', 2},
    {kEsc, 'T', 3}, {kEsc, 'U', 3}, {kEsc, 'V', 3}, {kEsc, 'W', 10}, {kEsc, '\\', 4},
    {kEsc, 'c', 4}, {kEsc, 'e', 3}, {kEsc, 'r', 3}, {kEsc, 'u', 3}, {kEsc, 'v', 2},
    {kEsc, '{', 3},
    {kGs, '$', 4}, {kGs, '/', 3}, {kGs, ':', 2}, {kGs, 'H', 3}, {kGs, 'I', 3},
    {kGs, 'L', 4}, {kGs, 'P', 4}, {kGs, 'T', 3}, {kGs, 'W', 4}, {kGs, '\\', 4},
    {kGs, '^', 5}, {kGs, 'a', 3}, {kGs, 'b', 3}, {kGs, 'f', 3}, {kGs, 'h', 3},
    {kGs, 'r', 3}, {kGs, 'w', 3},
    {kFs, '!', 3}, {kFs, '&', 2}, {kFs, '-', 3}, {kFs, '.', 2}, {kFs, 'C', 3},
    {kFs, 'S', 4}, {kFs, 'W', 3}, {kFs, 'p', 4},
    {kDle, 0x04, 3}, {kDle, 0x05, 3},
};
// clang-format on

// The known total length, or 2 (prefix and command byte) for a command we do not know.
qsizetype fixedLength(char prefix, char command)
{
    const auto *end = std::end(kFixedCommands);
    const auto *found = std::find_if(std::begin(kFixedCommands), end,
                                     [&](const FixedCommand &c) { return c.prefix == prefix && c.command == command; });
    // An unknown command consumes only its two leading bytes, and whatever follows is decoded
    // afresh.
    return found == end ? 2 : found->length;
}

// A length that fits, or only `fixedPart` when the declared data is absurdly large.
qsizetype boundedLength(qsizetype fixedPart, qint64 dataLength)
{
    // Example: a declared 20,000,000 bytes is above the 16 MiB cap, so only fixedPart is returned
    // and the data is then read as ordinary bytes.
    return dataLength > kMaxCommandBytes ? fixedPart : fixedPart + qsizetype(dataLength);
}

// Length of a command whose data ends with NUL, searched from `from` for at most `limit`
// bytes: the NUL's position + 1; `fallback` when no NUL comes in time; 0 when the input
// ends before we can tell.
qsizetype nulTerminatedLength(QByteArrayView input, qsizetype from, qsizetype limit, qsizetype fallback)
{
    // Trace for ESC D (from 2, limit 33, fallback 34): with "ESC D 8 16 NUL", the NUL is found at
    // index 4, so the length is 5.
    const qsizetype end = std::min(input.size(), from + limit);
    for (qsizetype i = from; i < end; ++i) {
        if (input[i] == 0)
            return i + 1;
    }
    // With no NUL among the 33 scanned bytes, an input of at least 35 bytes yields the fallback
    // 34; a shorter input yields 0 so that the caller waits.
    return input.size() >= from + limit ? fallback : 0;
}

std::optional<PrintAlignment> alignmentOf(unsigned char n)
{
    // Both the binary values 0..2 and the ASCII digits '0'..'2' select an alignment; any other
    // value leaves the alignment unchanged.
    switch (n) {
    case 0:
    case '0':
        return PrintAlignment::Left;
    case 1:
    case '1':
        return PrintAlignment::Centre;
    case 2:
    case '2':
        return PrintAlignment::Right;
    default:
        return std::nullopt;
    }
}

} // namespace

// Both fields are set here because resetState() later restores m_codePage from m_defaultCodePage.
EscPosDecoder::EscPosDecoder(int defaultCodePage) : m_defaultCodePage(defaultCodePage), m_codePage(defaultCodePage)
{ }

QList<PrintedJob> EscPosDecoder::decode(QByteArrayView stream, int defaultCodePage)
{
    // A throwaway decoder, so the static call shares no state with other streams.
    EscPosDecoder decoder(defaultCodePage);
    decoder.feed(stream);
    decoder.finish();
    return decoder.takeJobs();
}

void EscPosDecoder::feed(QByteArrayView bytes)
{
    // Bytes left over from an earlier call come first, so a command split across calls is decoded
    // whole.
    m_pending.append(bytes);
    const QByteArrayView input(m_pending);
    qsizetype position = 0;
    while (position < input.size()) {
        const qsizetype length = decodeNext(input.sliced(position));
        // Zero means the remaining bytes start an incomplete command; they stay in m_pending for
        // the next feed() or finish().
        if (length == 0)
            break;
        position += length;
    }
    // Only the consumed prefix is removed, once the loop is done, because `input` views m_pending.
    m_pending.remove(0, position);
}

void EscPosDecoder::finish()
{
    if (!m_pending.isEmpty()) {
        // The leftover bytes are kept both in the raw bytes and as a RawCommand marked true, the
        // truncated form; skipCommand marks complete ones false.
        m_job.appendRawBytes(m_pending);
        keep(PrintedJob::RawCommand{m_pending, true});
        m_pending.clear();
    }
    endLine();
    closeJob();
    resetState();
}

QList<PrintedJob> EscPosDecoder::takeJobs()
{
    // Jobs handed out no longer count toward kMaxDecodedBytes, so the limit covers only the
    // current job and jobs not yet taken.
    m_closedJobBytes = 0;
    return std::exchange(m_jobs, {});
}

bool EscPosDecoder::take(QByteArrayView input, qsizetype length)
{
    if (input.size() < length)
        return false;
    // Raw bytes are appended even after the paper limit, because keep() alone checks it.
    m_job.appendRawBytes(input.first(length));
    return true;
}

qsizetype EscPosDecoder::skipCommand(QByteArrayView input, qsizetype length)
{
    if (!take(input, length))
        return 0;
    // Recorded through keep(), so it is subject to the size limit like any decoded item.
    keep(PrintedJob::RawCommand{input.first(length).toByteArray(), false});
    return length;
}

qsizetype EscPosDecoder::decodeNext(QByteArrayView input)
{
    const unsigned char first = byteAt(input, 0);
    // Every byte from 0x20 up, including 0x7F and the upper half, is printed through the current
    // code page.
    if (first >= 0x20) {
        take(input, 1);
        appendCharacter(m_codePage.decode(first));
        return 1;
    }
    switch (first) {
    case kLf:
        take(input, 1);
        // An LF on an empty line still advances the paper, so it becomes a one-line Feed instead
        // of an empty printed line.
        if (m_lineStarted)
            endLine();
        else
            feedLines(1);
        return 1;
    case kCr:
        // Ignored as printed output, though its byte stays in the job's raw bytes.
        take(input, 1);
        return 1;
    case kHt:
        take(input, 1);
        horizontalTab();
        return 1;
    case kEsc:
    case kGs:
    case kFs:
    case kDle:
        if (input.size() < 2)
            return 0;
        // A prefix followed by another control byte is a lone prefix: resynchronise on the
        // next byte rather than swallowing a command.
        if (byteAt(input, 1) < 0x20 && first != kDle)
            return skipCommand(input, 1);
        if (first == kEsc)
            return decodeEsc(input);
        if (first == kGs)
            return decodeGs(input);
        if (first == kDle)
            return decodeDle(input);
        // FS commands are never drawn, so each is skipped by its fixed length, or by two bytes
        // when unknown.
        return skipCommand(input, fixedLength(kFs, input[1]));
    default:
        return skipCommand(input, 1);
    }
}

qsizetype EscPosDecoder::decodeEsc(QByteArrayView input)
{
    const char command = input[1];
    switch (command) {
    case '@':
        take(input, 2);
        // Initialising discards what was not printed yet, as the printer clears its buffer.
        m_line = {};
        m_lineStarted = false;
        resetState();
        return 2;
    case 'a':
        if (!take(input, 3))
            return 0;
        if (const auto alignment = alignmentOf(byteAt(input, 2)))
            m_alignment = *alignment;
        return 3;
    case 'E':
        return decodeSwitch(input, m_style.bold);
    case '!': {
        if (!take(input, 3))
            return 0;
        const unsigned char n = byteAt(input, 2);
        // One parameter sets five attributes at once. Example: n = 0x38 gives bold, double height
        // and double width, font A and no underline.
        m_style.fontB = (n & 0x01) != 0;
        m_style.bold = (n & 0x08) != 0;
        m_style.heightMultiplier = (n & 0x10) ? 2 : 1;
        m_style.widthMultiplier = (n & 0x20) ? 2 : 1;
        m_style.underline = (n & 0x80) ? 1 : 0;
        return 3;
    }
    case '-': {
        if (!take(input, 3))
            return 0;
        const unsigned char n = byteAt(input, 2);
        // Accepts 0..2 and '0'..'2'; n % 16 maps '1' (0x31) to 1 and '2' to 2, so both forms store
        // the same thickness.
        if (n <= 2 || (n >= '0' && n <= '2'))
            m_style.underline = n % 16;
        return 3;
    }
    case 'M': {
        if (!take(input, 3))
            return 0;
        const unsigned char n = byteAt(input, 2);
        if (n <= 1 || n == '0' || n == '1')
            m_style.fontB = (n & 1) != 0;
        return 3;
    }
    case 't':
        if (!take(input, 3))
            return 0;
        // Any number is stored, known or not; EscPosCodePage prints unknown tables as '?'.
        m_codePage = EscPosCodePage(byteAt(input, 2));
        return 3;
    case '2':
        take(input, 2);
        m_lineSpacing = kDefaultLineSpacing;
        return 2;
    case '3':
        if (!take(input, 3))
            return 0;
        // ESC 3 n sets the spacing to n dots; 0 is accepted as given.
        m_lineSpacing = byteAt(input, 2);
        return 3;
    case 'd': {
        if (!take(input, 3))
            return 0;
        // Prints the line, which itself takes one of the n lines, then feeds the rest.
        int lines = byteAt(input, 2);
        if (m_lineStarted) {
            endLine();
            // Example: ESC d 3 with text pending prints the line and feeds 2 more; with no text
            // pending it feeds 3.
            lines -= 1;
        }
        feedLines(lines);
        return 3;
    }
    case 'J': {
        if (!take(input, 3))
            return 0;
        endLine();
        const int dots = byteAt(input, 2);
        if (dots > 0)
            keep(PrintedJob::Feed{0, dots, m_lineSpacing});
        return 3;
    }
    case 'p': {
        if (input.size() < 5)
            return 0;
        const unsigned char m = byteAt(input, 2);
        // Any other m skips all 5 bytes as a raw command, so no pulse is recorded.
        if (m != 0 && m != 1 && m != '0' && m != '1')
            return skipCommand(input, 5);
        take(input, 5);
        // Odd m selects pin 5, even m pin 2; t1 and t2 count in 2 ms units, so ESC p 0 25 250
        // gives 50 ms on and 500 ms off.
        const int pin = (m & 1) ? 5 : 2;
        keep(PrintedJob::DrawerPulse{pin, byteAt(input, 3) * 2, byteAt(input, 4) * 2});
        return 5;
    }
    case 'i':
        take(input, 2);
        cut(PrintedJob::CutKind::Full, 0);
        return 2;
    case 'm':
        take(input, 2);
        cut(PrintedJob::CutKind::Partial, 0);
        return 2;
    case 'D': {
        const qsizetype length = nulTerminatedLength(input, 2, kMaxTabStops + 1, 2 + kMaxTabStops);
        if (length == 0 || !take(input, length))
            return 0;
        m_tabStops.clear();
        // The stops are read up to the NUL or the end of the command; the first value not above
        // the previous one ends the list.
        for (qsizetype i = 2; i < length && input[i] != 0; ++i) {
            const int stop = byteAt(input, i);
            if (!m_tabStops.isEmpty() && stop <= m_tabStops.last())
                break; // positions must ascend; the rest is ignored
            m_tabStops << stop;
        }
        return length;
    }
    case '*': {
        if (input.size() < 5)
            return 0;
        const unsigned char m = byteAt(input, 2);
        // For the 8-dot modes each column is one byte; for the 24-dot modes (32, 33) each column
        // is three, so 100 columns give 5 + 300 bytes.
        const qint64 columns = word(input, 3);
        if (m == 0 || m == 1)
            return skipCommand(input, boundedLength(5, columns));
        if (m == 32 || m == 33)
            return skipCommand(input, boundedLength(5, columns * 3));
        return skipCommand(input, 2);
    }
    default:
        return skipCommand(input, fixedLength(kEsc, command));
    }
}

qsizetype EscPosDecoder::decodeGs(QByteArrayView input)
{
    const char command = input[1];
    switch (command) {
    case '!': {
        if (!take(input, 3))
            return 0;
        const unsigned char n = byteAt(input, 2);
        // The high nibble is width − 1 and the low three bits height − 1: n = 0x11 gives 2×2, and
        // n = 0x77 gives 8×8.
        if ((n & 0x88) == 0) { // each multiplier is 1..8; other values are ignored
            m_style.widthMultiplier = (n >> 4) + 1;
            m_style.heightMultiplier = (n & 0x07) + 1;
        }
        return 3;
    }
    case 'B':
        return decodeSwitch(input, m_style.reverse);
    case 'V': {
        if (input.size() < 3)
            return 0;
        const unsigned char m = byteAt(input, 2);
        // For the three-byte forms, odd m means partial: 1 and '1' (0x31) both have bit 0 set.
        const auto kind = (m & 1) ? PrintedJob::CutKind::Partial : PrintedJob::CutKind::Full;
        switch (m) {
        case 0:
        case 1:
        case '0':
        case '1':
            take(input, 3);
            cut(kind, 0);
            return 3;
        case 65:
        case 66:
        case 97:
        case 98:
        case 103:
        case 104:
            if (!take(input, 4))
                return 0;
            // In the four-byte forms, 65, 97 and 103 cut fully and the next value of each pair
            // cuts partially; the fourth byte is passed as the feed before the cut.
            cut((m == 65 || m == 97 || m == 103) ? PrintedJob::CutKind::Full : PrintedJob::CutKind::Partial,
                byteAt(input, 3));
            return 4;
        default:
            return skipCommand(input, 3);
        }
    }
    case 'v':
        if (input.size() < 3)
            return 0;
        // Only GS v 0 is drawn; any other third byte drops the three leading bytes, and what
        // follows is decoded afresh.
        if (input[2] != '0')
            return skipCommand(input, 3);
        return decodeRasterImage(input);
    case '*': {
        if (input.size() < 4)
            return 0;
        // x and y are byte counts that are multiplied by 8: x = 2 and y = 3 give 48 data bytes
        // after the 4-byte header.
        const qint64 dataLength = qint64(byteAt(input, 2)) * byteAt(input, 3) * 8;
        return skipCommand(input, boundedLength(4, dataLength));
    }
    case '(':
        if (input.size() < 5)
            return 0;
        // The two bytes after the function byte give the data length: GS ( k with bytes 3 0 gives
        // 5 + 3 = 8 bytes.
        return skipCommand(input, boundedLength(5, word(input, 3)));
    case 'k': {
        if (input.size() < 4)
            return 0;
        const unsigned char m = byteAt(input, 2);
        if (m <= 6) {
            // For m 0..6 the data runs to a NUL within 256 bytes; without one, only the 3 fixed
            // bytes are skipped.
            const qsizetype length = nulTerminatedLength(input, 3, 256, 3);
            return length == 0 ? 0 : skipCommand(input, length);
        }
        if (m >= 65 && m <= 79)
            return skipCommand(input, 4 + byteAt(input, 3));
        return skipCommand(input, 3);
    }
    default:
        return skipCommand(input, fixedLength(kGs, command));
    }
}

qsizetype EscPosDecoder::decodeDle(QByteArrayView input)
{
    const char command = input[1];
    if (command == 0x14) { // DLE DC4 fn m t: real-time requests
        if (input.size() < 5)
            return 0;
        const unsigned char m = byteAt(input, 3);
        // Only function 1 with m 0 or 1 is a drawer pulse, and t counts in 100 ms steps, so t = 2
        // gives 200 ms on and 200 ms off.
        if (byteAt(input, 2) != 1 || m > 1)
            return skipCommand(input, 5);
        take(input, 5);
        const int pulseMs = byteAt(input, 4) * 100;
        keep(PrintedJob::DrawerPulse{m == 1 ? 5 : 2, pulseMs, pulseMs});
        return 5;
    }
    if (command == 0x04) { // DLE EOT n: real-time status, answered, not printed
        if (input.size() < 3)
            return 0;
        // A printer answers each as it comes; a stream that asks far more than anyone reads
        // the answers of keeps no more of them.
        if (m_statusRequests.size() < kMaxStatusRequests)
            m_statusRequests.append(byteAt(input, 2));
        return 3;
    }
    if (command == 0x05)
        return skipCommand(input, fixedLength(kDle, command));
    return skipCommand(input, 1);
}

qsizetype EscPosDecoder::decodeRasterImage(QByteArrayView input)
{
    // GS v 0 m xL xH yL yH d1...dk, k = (xL + xH * 256) * (yL + yH * 256)
    constexpr qsizetype kHeaderLength = 8;
    if (input.size() < kHeaderLength)
        return 0;
    // Example: xL xH = 48 0 and yL yH = 24 0 give 1152 data bytes, so the command is 1160 bytes
    // long.
    const int bytesPerRow = word(input, 4);
    const int height = word(input, 6);
    const qint64 dataLength = qint64(bytesPerRow) * height;
    // A declared size above the cap skips only the 8-byte header, and the data is then decoded as
    // ordinary bytes.
    if (dataLength > kMaxCommandBytes)
        return skipCommand(input, kHeaderLength);
    const qsizetype length = kHeaderLength + qsizetype(dataLength);
    if (!take(input, length))
        return 0;
    // Pending text prints before the image, keeping the order on paper.
    endLine();
    PrintedImage image;
    image.bytesPerRow = bytesPerRow;
    image.height = height;
    // Only the low two bits of m are kept as the image's mode.
    image.mode = byteAt(input, 3) & 0x03;
    image.alignment = m_alignment;
    image.bits = input.sliced(kHeaderLength, qsizetype(dataLength)).toByteArray();
    keep(std::move(image));
    return length;
}

qsizetype EscPosDecoder::decodeSwitch(QByteArrayView input, bool &setting)
{
    if (!take(input, 3))
        return 0;
    // Only bit 0 counts: both 1 and '1' (0x31) switch the setting on.
    setting = (byteAt(input, 2) & 1) != 0;
    return 3;
}

void EscPosDecoder::resetState()
{
    m_codePage = EscPosCodePage(m_defaultCodePage);
    // m_line is not touched here, so callers that must drop pending text, such as ESC @, clear it
    // themselves.
    m_style = {};
    m_alignment = PrintAlignment::Left;
    m_lineSpacing = kDefaultLineSpacing;
    m_tabStops.clear();
}

void EscPosDecoder::appendCharacter(QChar character)
{
    // A full line is printed and the character starts the next one.
    if (m_lineStarted && m_lineColumns >= kMaxLineColumns)
        endLine();
    appendCharacters(character, 1);
}

void EscPosDecoder::appendCharacters(QChar character, qsizetype count)
{
    if (!m_lineStarted) {
        // Alignment is taken when a line starts, so a later ESC a only affects the next line.
        m_line = {};
        m_line.alignment = m_alignment;
        m_lineStarted = true;
        m_lineColumns = 0;
    }
    // Consecutive characters in one style share a run; a style change opens a new run.
    if (m_line.runs.isEmpty() || m_line.runs.last().style != m_style)
        m_line.runs.append(PrintedLine::Run{QString(), m_style});
    m_line.runs.last().text.append(QString(count, character));
    m_lineColumns += count;
}

void EscPosDecoder::horizontalTab()
{
    const qsizetype column = m_lineStarted ? m_lineColumns : 0;
    qsizetype next = -1;
    if (m_tabStops.isEmpty()) {
        // Example with default stops: from column 5 the next stop is (5 / 8 + 1) × 8 = 8, so 3
        // spaces are added.
        next = (column / kDefaultTabWidth + 1) * kDefaultTabWidth;
    } else {
        const auto found =
            std::find_if(m_tabStops.cbegin(), m_tabStops.cend(), [column](int stop) { return stop > column; });
        // With stops [4, 10], column 5 reaches 10; past the last stop, next stays −1 and no space
        // is added.
        if (found != m_tabStops.cend())
            next = *found;
    }
    // Without a further tab stop the printer ignores HT; none lies beyond the line's end.
    next = std::min(next, kMaxLineColumns);
    if (next > column)
        appendCharacters(u' ', next - column);
}

void EscPosDecoder::endLine()
{
    if (!m_lineStarted)
        return;
    // The spacing in force when the line ends is stored, so ESC 3 before the LF still applies to
    // that line.
    m_line.lineSpacing = m_lineSpacing;
    keep(std::exchange(m_line, {}));
    m_lineStarted = false;
}

void EscPosDecoder::feedLines(int lines)
{
    if (lines > 0)
        keep(PrintedJob::Feed{lines, 0, m_lineSpacing});
}

void EscPosDecoder::cut(PrintedJob::CutKind kind, int feedDots)
{
    endLine();
    keep(PrintedJob::Cut{kind, feedDots});
    // Out of paper, the rest of the stream stays in this job.
    if (!m_job.paperLimitReached())
        closeJob();
}

void EscPosDecoder::closeJob()
{
    // A job with no raw bytes is not recorded, so finish() on an empty stream adds no job.
    if (m_job.rawBytes().isEmpty())
        return;
    m_jobs.append(std::exchange(m_job, {}));
    // The job itself, its bytes' and its items' blocks.
    m_closedJobBytes += m_jobBytes + qsizetype(sizeof(PrintedJob)) + 64;
    m_jobBytes = 0;
}

void EscPosDecoder::keep(PrintedJob::Item item)
{
    // A job past the limit ignores further items, but its raw bytes still grow through take().
    if (m_job.paperLimitReached())
        return;
    const qsizetype growth = m_job.growthOf(item);
    // The check covers the current job plus every closed job not yet taken; the first item that
    // would pass the limit marks the job and is dropped.
    if (m_closedJobBytes + m_jobBytes + growth > kMaxDecodedBytes) {
        m_job.setPaperLimitReached();
        return;
    }
    m_jobBytes += growth;
    m_job.appendItem(std::move(item));
}
