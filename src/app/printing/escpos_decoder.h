#pragma once

#include "printing/escpos_code_page.h"
#include "printing/printed_job.h"
#include "printing/print_alignment.h"
#include "printing/text_style.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

// Decodes an ESC/POS byte stream as a printer would, one connection's stream at a time.
// Bytes may arrive in pieces of any size; a command split between two feed() calls is kept
// until it is complete. The stream is split into jobs at every cut (GS V in its forms, ESC i,
// ESC m) and at finish(), where a non-empty remainder makes one more job.
//
// Decoded: ESC @, ESC a, ESC E, ESC !, ESC -, ESC M, ESC d, ESC J, ESC t, ESC p, ESC 2, ESC 3,
// ESC D, ESC i, ESC m, GS !, GS B, GS V, GS v 0, DLE DC4 1 (drawer), LF, CR, HT, and the text
// through the selected code page. The real-time status requests DLE EOT n are no part of a job:
// they are kept for whoever answers them (takeStatusRequests). Every other command is recorded by its bytes; those
// whose layout is known (ESC *, GS (, GS k, ...) are skipped whole so the stream stays in step. Odd input never throws
// nor stalls: at worst a byte is recorded as unknown.
//
// Printer behaviour modelled: text is printed when a line ends (LF, ESC d, ESC J, an image,
// a cut, or the end of the stream); ESC @ discards the unprinted text and restores the
// defaults; a lone CR is ignored (automatic line feed off); tab stops default to every
// 8 characters; alignment is taken when a line starts.
//
// Bounded by the input, whatever it holds: a line holds at most kMaxLineColumns characters
// (a character beyond them starts a new line, as a full line buffer prints; a tab goes no
// further than the last column), and the decoder keeps at most kMaxDecodedBytes of decoded
// items (those of the job being decoded and of the jobs not yet taken). Past that the paper
// has run out: the job is marked (PrintedJob::paperLimitReached), nothing more is decoded
// into it, and every byte up to finish() joins its raw bytes, cuts included. Status
// requests are still collected.
class EscPosDecoder
{
public:
    // Far wider than any paper (80 mm holds 64 characters of font B).
    static constexpr qsizetype kMaxLineColumns = 1024;
    // More than a roll of paper holds: some 40,000 short lines, where 80 m of paper take about
    // 21,000.
    static constexpr qsizetype kMaxDecodedBytes = 6 * 1024 * 1024;

    explicit EscPosDecoder(int defaultCodePage = EscPosCodePage::Pc437);

    void feed(QByteArrayView bytes);
    // Ends the stream: a command still incomplete is recorded as truncated, unprinted text is
    // printed, and a non-empty remainder becomes a job. The decoder then starts afresh.
    void finish();

    // The jobs completed since the last call, in order.
    [[nodiscard]] QList<PrintedJob> takeJobs();
    [[nodiscard]] bool hasJobs() const { return !m_jobs.isEmpty(); }
    // The n of every DLE EOT n decoded since the last call, in order.
    [[nodiscard]] QList<int> takeStatusRequests() { return std::exchange(m_statusRequests, {}); }

    // The jobs of a whole stream.
    [[nodiscard]] static QList<PrintedJob> decode(QByteArrayView stream, int defaultCodePage = EscPosCodePage::Pc437);

private:
    // Decodes the command or character at the start of `input` and returns its length, or 0
    // when `input` holds only the beginning of a command.
    qsizetype decodeNext(QByteArrayView input);
    qsizetype decodeEsc(QByteArrayView input);
    qsizetype decodeGs(QByteArrayView input);
    qsizetype decodeDle(QByteArrayView input);
    qsizetype decodeRasterImage(QByteArrayView input);
    // ESC E n, GS B n and the like: bit 0 of n switches a style on or off.
    qsizetype decodeSwitch(QByteArrayView input, bool &setting);
    // A command this printer does not draw, `length` bytes long (0 when incomplete).
    qsizetype skipCommand(QByteArrayView input, qsizetype length);
    // Appends the first `length` bytes of `input` to the job; false when there are fewer.
    bool take(QByteArrayView input, qsizetype length);

    // Appends the item to the job while the decoder keeps items; past kMaxDecodedBytes, marks
    // the job instead.
    void keep(PrintedJob::Item item);
    void resetState();
    void appendCharacter(QChar character);
    void appendCharacters(QChar character, qsizetype count);
    void horizontalTab();
    void endLine();
    void feedLines(int lines);
    void cut(PrintedJob::CutKind kind, int feedDots);
    void closeJob();

    int m_defaultCodePage;
    EscPosCodePage m_codePage;
    TextStyle m_style;
    PrintAlignment m_alignment = PrintAlignment::Left;
    int m_lineSpacing = 30;
    QList<int> m_tabStops; // in characters; empty means every 8

    PrintedLine m_line;
    bool m_lineStarted = false;
    // Characters in m_line, kept as they come so that a tab does not measure the line again.
    qsizetype m_lineColumns = 0;
    PrintedJob m_job;
    QList<PrintedJob> m_jobs;
    // What the items of m_job and of m_jobs hold, as PrintedJob::growthOf() counts it.
    qsizetype m_jobBytes = 0;
    qsizetype m_closedJobBytes = 0;
    QByteArray m_pending; // the start of a command not yet complete
    QList<int> m_statusRequests;
};
