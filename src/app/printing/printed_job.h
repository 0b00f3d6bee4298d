#pragma once

#include "printing/printed_image.h"
#include "printing/printed_line.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

#include <variant>

// One job as the printer received it: the bytes from the start of the stream or the last cut
// up to and including the next cut, or up to the end of the connection.
//
// Transcript format (transcript()), one line per item, each ending with "\n":
//   [L] text              a text line; [L] left, [C] centre, [R] right, then the markers of
//   [C][B][2x] CUISINE    its style: [B] bold, [U] underline, [U2] double underline,
//                         [INV] reverse (GS B), [FB] font B, [2x]/[3x].. width and height
//                         multiplied alike, [2x1] width 2 height 1; then one space and the text
//                         as decoded from the code page (unknown bytes as '?'). A style change
//                         inside the line is written where it happens as {B,2x}, {} for plain.
//                         A line is what came before LF (or a feed, cut or image); the paper
//                         wraps longer lines, the transcript does not.
//   [FEED 3]              lines fed without text: LF on an empty line, ESC d n (merged when
//                         consecutive)
//   [FEED 30 dots]        ESC J n
//   [IMAGE 384x120]       a GS v 0 raster: width in dots (bytes per row x 8), height in dots
//   [CUT full]            GS V / ESC i / ESC m; [CUT partial]
//   [DRAWER]              a drawer pulse (ESC p)
//   [UNKNOWN 1B 7A]       a command this printer does not draw, as hex bytes: the whole
//                         command when its layout is known, else the prefix and command byte;
//                         over 16 bytes the dump ends with " +N" (N bytes not shown)
//   [TRUNCATED 1D 76 30]  the stream ended inside a command: the bytes received of it
//   [PAPER LIMIT]         the last line when the decoder stopped decoding the job, having
//                         kept as much as it keeps (EscPosDecoder::kMaxDecodedBytes): what
//                         came after is in the raw bytes only
// ESC @, ESC a, ESC E, ESC !, GS !, ESC -, GS B, ESC M, ESC t, ESC 2, ESC 3 and CR leave no line
// of their own: they show in the lines they affect.
class PrintedJob
{
public:
    enum class CutKind { None, Full, Partial };

    struct Feed
    {
        int lines = 0;        // ESC d n and empty LFs
        int dots = 0;         // ESC J n
        int lineSpacing = 30; // dots per fed line
        bool operator==(const Feed &) const = default;
    };
    struct Cut
    {
        CutKind kind = CutKind::Full;
        int feedDots = 0; // GS V 65/66 n: extra feed before the cut
        bool operator==(const Cut &) const = default;
    };
    struct DrawerPulse
    {
        int pin = 2; // connector pin 2 (m = 0 or 48) or 5 (m = 1 or 49)
        int onMs = 0;
        int offMs = 0;
        bool operator==(const DrawerPulse &) const = default;
    };
    struct RawCommand
    {
        QByteArray bytes;
        bool truncated = false; // the stream ended before the command was complete
        bool operator==(const RawCommand &) const = default;
    };
    using Item = std::variant<PrintedLine, PrintedImage, Feed, Cut, DrawerPulse, RawCommand>;

    // "full", "partial" or "none", as the transcript and the tool's log write it.
    [[nodiscard]] static QString cutKindName(CutKind kind);

    [[nodiscard]] const QByteArray &rawBytes() const { return m_rawBytes; }
    [[nodiscard]] const QList<Item> &items() const { return m_items; }

    [[nodiscard]] QList<PrintedLine> lines() const;
    [[nodiscard]] QList<PrintedImage> images() const;
    [[nodiscard]] QList<DrawerPulse> drawerPulses() const;
    // Unknown and truncated commands, in order.
    [[nodiscard]] QList<RawCommand> unknownCommands() const;
    // Lines fed without text (Feed::lines summed).
    [[nodiscard]] int feedLines() const;
    // How the job ended: CutKind::None when the connection ended without a cut.
    [[nodiscard]] CutKind cut() const;

    // The decoder kept as much of this job as it keeps: the items stop where it stopped
    // decoding, and the raw bytes go on to the end of the job.
    [[nodiscard]] bool paperLimitReached() const { return m_paperLimitReached; }

    [[nodiscard]] QString transcript() const;
    // The paper as printed, one pixel per dot: white paper, black print, dotWidth wide
    // (384 for 58 mm paper, 576 for 80 mm).
    [[nodiscard]] QImage render(int dotWidth) const;

    // Used by the decoder while it builds the job.
    void appendRawBytes(QByteArrayView bytes) { m_rawBytes.append(bytes); }
    void appendItem(Item item);
    void setPaperLimitReached() { m_paperLimitReached = true; }
    // Roughly the memory appending the item adds to the job: nothing for a feed that joins the
    // one before it, else the item, its allocations and its texts. Bytes copied from the stream
    // as they came (raster data, unknown commands) are not counted: they never outgrow it.
    [[nodiscard]] qsizetype growthOf(const Item &item) const;

private:
    // Whether `next` is added to the feed `previous` rather than appended.
    [[nodiscard]] static bool joinsFeed(const Item &previous, const Item &next);

    QByteArray m_rawBytes;
    QList<Item> m_items;
    bool m_paperLimitReached = false;
};

Q_DECLARE_METATYPE(PrintedJob)
