/*
 * Exercises EscPosDecoder and JobRenderer. The decoder turns a raw ESC/POS byte stream into
 * PrintedJob values, split at cut commands. The renderer draws a job onto an image of a given dot
 * width. Most checks compare a job's transcript: alignment and style tags per line, plus markers
 * for feeds, images, cuts, drawer pulses and unknown or truncated commands. Nearly every check
 * also confirms that the rawBytes of all jobs, joined together, give back the input. Streams go
 * through decode() in one call, or through feed() in pieces, then finish() and takeJobs(). Other
 * checks bound time, memory and paper length on oversized or random streams.
 */
#include "guarded_test_main.h"
#include "printing/escpos_decoder.h"
#include "printing/job_renderer.h"
#include "printing/printed_job.h"

#include <QRandomGenerator>
#include <QTest>

#include <initializer_list>

namespace {

// Builds a byte stream from numbers and texts: bytes({0x1B, 'a', 1}) + "text".
QByteArray bytes(std::initializer_list<int> values)
{
    // Each value becomes one byte through char(value), so command letters like 'a' and small
    // numbers can be mixed in one list.
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

const QByteArray kEsc = bytes({0x1B});
const QByteArray kGs = bytes({0x1D});

// GS v 0 with the given rows of data bytes.
QByteArray raster(int bytesPerRow, int height, const QByteArray &data, int mode = 0)
{
    // Width and height are split into low and high bytes, so 260 bytes per row gives xL 4 and xH
    // 1. The data is appended unchecked, which lets rows build short, truncated images on purpose.
    return kGs + "v0" + bytes({mode, bytesPerRow % 256, bytesPerRow / 256, height % 256, height / 256}) + data;
}

// Decodes with PC437 unless told otherwise. A wrong job count only warns, and value(0) then yields
// a default-constructed job, so the caller's comparisons report the failure.
PrintedJob onlyJob(const QByteArray &stream, int codePage = EscPosCodePage::Pc437)
{
    const QList<PrintedJob> jobs = EscPosDecoder::decode(stream, codePage);
    if (jobs.size() != 1)
        qWarning("expected one job, got %d", int(jobs.size()));
    return jobs.value(0);
}

// The box around the black pixels of an image, empty when the image is blank.
QRect inkBox(const QImage &image)
{
    // Gray values below 128 count as ink. A default QRect is empty, and each dark pixel widens the
    // box by union, so a blank image stays empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The pattern repeated until the stream holds at least `size` bytes, after `head`.
QByteArray escPosRepeated(const QByteArray &head, const QByteArray &pattern, qsizetype size)
{
    // Only whole patterns are appended, so a command is never split at the end. The result may
    // pass size by up to one pattern, which the reservation covers.
    QByteArray stream = head;
    stream.reserve(size + pattern.size());
    while (stream.size() < size)
        stream += pattern;
    return stream;
}

// Roughly the memory the decoded jobs hold: the jobs with their bytes, their items, the runs
// and texts of their lines and the bytes of their images and unknown commands.
qsizetype escPosHeldBytes(const QList<PrintedJob> &jobs)
{
    // Counts fixed struct sizes plus two bytes per QChar of run text, and ignores container
    // overhead. The memory test compares this estimate with eight times the input size.
    qsizetype total = 0;
    for (const PrintedJob &job : jobs) {
        total += qsizetype(sizeof(PrintedJob)) + job.rawBytes().size();
        for (const PrintedJob::Item &item : job.items()) {
            total += qsizetype(sizeof(PrintedJob::Item));
            if (const auto *line = std::get_if<PrintedLine>(&item)) {
                for (const PrintedLine::Run &run : line->runs)
                    total += qsizetype(sizeof(PrintedLine::Run)) + run.text.size() * qsizetype(sizeof(QChar));
            } else if (const auto *image = std::get_if<PrintedImage>(&item)) {
                total += image->bits.size();
            } else if (const auto *command = std::get_if<PrintedJob::RawCommand>(&item)) {
                total += command->bytes.size();
            }
        }
    }
    return total;
}

} // namespace

class TestEscPosDecoder : public QObject
{
    Q_OBJECT

private slots:
    void transcript_data();
    void transcript();
    void feedsInPieces_data();
    void feedsInPieces();
    void preparationTicket();
    void cashReceipt();
    void splitsJobs_data();
    void splitsJobs();
    void rasterDimensions_data();
    void rasterDimensions();
    void rasterBitPacking();
    void drawerPulse_data();
    void drawerPulse();
    void codePage_data();
    void codePage();
    void oversizedRasterIsNotAwaited();
    void garbageNeverHangsNorLosesBytes_data();
    void garbageNeverHangsNorLosesBytes();
    void renderWidth_data();
    void renderWidth();
    void renderAlignment_data();
    void renderAlignment();
    void renderRasterDotForDot();
    void renderSizes();
    void renderWrapsAtPaperEdge();
    void tabsAfterAStyleChangeKeepTheirColumns();
    void feedsBeyondAnyPaperStopAtTheLimit_data();
    void feedsBeyondAnyPaperStopAtTheLimit();
    void lineLongerThanThePaperIsCutOff();
    void rasterLargerThanThePaperIsCropped();
    void linesStopAtTheLastColumn_data();
    void linesStopAtTheLastColumn();
    void memoryStaysBoundedPerInputByte_data();
    void memoryStaysBoundedPerInputByte();
    void pastThePaperLimitBytesAreOnlyKept();
};

void TestEscPosDecoder::transcript_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("expected");

    // Alignment comes first in the transcript, [L], [C] or [R], followed by one tag per active
    // style.
    QTest::newRow("plain text") << QByteArray("Hello\n") << "[L] Hello\n";
    QTest::newRow("centre") << kEsc + bytes({'a', 1}) + "Hi\n"
                            << "[C] Hi\n";
    QTest::newRow("right, digit form") << kEsc + "a2" + "Hi\n"
                                       << "[R] Hi\n";
    // ESC a 7 is not a valid alignment, so the earlier centring stays in force.
    QTest::newRow("invalid alignment ignored") << kEsc + bytes({'a', 1}) + kEsc + bytes({'a', 7}) + "Hi\n"
                                               << "[C] Hi\n";
    // "ab" has already started the line, so it stays left-aligned, and the centring applies from
    // "ef".
    QTest::newRow("alignment taken when the line starts") << "ab" + kEsc + bytes({'a', 1}) + "cd\nef\n"
                                                          << "[L] abcd\n[C] ef\n";
    QTest::newRow("bold on and off") << kEsc + bytes({'E', 1}) + "A\n" + kEsc + bytes({'E', 0}) + "B\n"
                                     << "[L][B] A\n[L] B\n";
    QTest::newRow("GS ! 17 double size") << kGs + bytes({'!', 0x11}) + "A\n"
                                         << "[L][2x] A\n";
    QTest::newRow("GS ! double width") << kGs + bytes({'!', 0x10}) + "A\n"
                                       << "[L][2x1] A\n";
    QTest::newRow("GS ! double height") << kGs + bytes({'!', 0x01}) + "A\n"
                                        << "[L][1x2] A\n";
    // Each nibble n means n + 1 times, so 0x22 is three times wide and three times high.
    QTest::newRow("GS ! triple") << kGs + bytes({'!', 0x22}) + "A\n"
                                 << "[L][3x] A\n";
    QTest::newRow("GS ! 0 back to normal") << kGs + bytes({'!', 0x11}) + "A\n" + kGs + bytes({'!', 0}) + "B\n"
                                           << "[L][2x] A\n[L] B\n";
    // 0x88 would mean nine times, beyond the 8 x 8 that 0x77 gives elsewhere, so the whole command
    // is ignored and the earlier 2x stays.
    QTest::newRow("GS ! out of range ignored") << kGs + bytes({'!', 0x11}) + kGs + bytes({'!', 0x88}) + "A\n"
                                               << "[L][2x] A\n";
    // 0xB9 is 0x80 + 0x20 + 0x10 + 0x08 + 0x01: underline, double width, double height, bold and
    // font B, giving [B][U][FB][2x].
    QTest::newRow("ESC ! every bit") << kEsc + bytes({'!', 0xB9}) + "A\n"
                                     << "[L][B][U][FB][2x] A\n";
    QTest::newRow("ESC ! double width only") << kEsc + bytes({'!', 0x20}) + "A\n"
                                             << "[L][2x1] A\n";
    // ESC ! also sets the size bits, so its 0 undoes the 4x that GS ! 0x33 set.
    QTest::newRow("ESC ! 0 clears what GS ! set") << kGs + bytes({'!', 0x33}) + kEsc + bytes({'!', 0}) + "A\n"
                                                  << "[L] A\n";
    QTest::newRow("underline one, two dots, off")
        << kEsc + bytes({'-', 1}) + "A\n" + kEsc + "-2" + "B\n" + kEsc + bytes({'-', 0}) + "C\n"
        << "[L][U] A\n[L][U2] B\n[L] C\n";
    QTest::newRow("reverse") << kGs + bytes({'B', 1}) + "A\n"
                             << "[L][INV] A\n";
    QTest::newRow("font B by ESC M") << kEsc + bytes({'M', 1}) + "A\n"
                                     << "[L][FB] A\n";
    // A style change inside a line splits it into runs; {B} opens a bold run and {} goes back to
    // plain.
    QTest::newRow("style change inside a line")
        << "Total: " + kEsc + bytes({'E', 1}) + "30" + kEsc + bytes({'E', 0}) + " MAD\n"
        << "[L] Total: {B}30{} MAD\n";
    // ESC @ drops the unprinted "lost" as well as the bold and centring set before it.
    QTest::newRow("ESC @ drops unprinted text and resets")
        << kEsc + bytes({'E', 1}) + kEsc + bytes({'a', 1}) + "lost" + kEsc + "@" + "kept\n"
        << "[L] kept\n";
    // The first LF ends "A"; the three LFs after it merge into one FEED 3.
    QTest::newRow("empty lines merge into one feed") << QByteArray("A\n\n\n\nB\n") << "[L] A\n[FEED 3]\n[L] B\n";
    // The 3 lines of ESC d are partly used by printing "A", which leaves 2 lines of feed.
    QTest::newRow("ESC d prints the line and feeds the rest") << "A" + kEsc + bytes({'d', 3}) << "[L] A\n[FEED 2]\n";
    QTest::newRow("ESC d on an empty line") << kEsc + bytes({'d', 3}) << "[FEED 3]\n";
    QTest::newRow("ESC d 0 feeds nothing") << kEsc + bytes({'d', 0}) + "A\n"
                                           << "[L] A\n";
    QTest::newRow("ESC J feeds dots") << "A" + kEsc + bytes({'J', 30}) << "[L] A\n[FEED 30 dots]\n";
    // Line feeds and dot feeds are different units, so they are not merged.
    QTest::newRow("feeds of other units stay apart") << "\n" + kEsc + bytes({'J', 10}) + "\n"
                                                     << "[FEED 1]\n[FEED 10 dots]\n[FEED 1]\n";
    QTest::newRow("CR LF is one line end") << QByteArray("A\r\nB\r\n") << "[L] A\n[L] B\n";
    // "ab" ends at column 2, and the tab moves to column 8, adding 6 spaces.
    QTest::newRow("HT to the next multiple of 8") << QByteArray("ab\tc\n") << "[L] ab      c\n";
    // The stops are columns 4 and 10, and NUL ends the list. "a" plus 3 spaces reaches 4, "b" plus
    // 5 spaces reaches 10, and the third tab has no stop left, so "d" follows "c".
    QTest::newRow("HT to ESC D stops, then ignored") << kEsc + bytes({'D', 4, 10, 0}) + "a\tb\tc\td\n"
                                                     << "[L] a   b     cd\n";
    QTest::newRow("drawer pulse") << kEsc + bytes({'p', 0, 25, 250}) << "[DRAWER]\n";
    // The unknown command takes only its two bytes, so the "A" after it is still read as text.
    QTest::newRow("unknown ESC command") << kEsc + "z" + "A\n"
                                         << "[UNKNOWN 1B 7A]\n[L] A\n";
    QTest::newRow("known command skipped with its parameter") << kEsc + bytes({'G', 1}) + "A\n"
                                                              << "[UNKNOWN 1B 47 01]\n[L] A\n";
    // pL 4 and pH 0 announce 4 more bytes, and all of them are skipped with the command.
    QTest::newRow("QR code data skipped whole") << kGs + bytes({'(', 'k', 4, 0, 49, 65, 50, 0}) + "A\n"
                                                << "[UNKNOWN 1D 28 6B 04 00 31 41 32 00]\n[L] A\n";
    QTest::newRow("barcode up to its NUL") << kGs + bytes({'k', 4}) + "123" + bytes({0}) + "A\n"
                                           << "[UNKNOWN 1D 6B 04 31 32 33 00]\n[L] A\n";
    // ESC * with 20 columns is 25 bytes in all. The transcript lists the first 16 and sums up the
    // other 9 as +9.
    QTest::newRow("long command shown shortened")
        << kEsc + bytes({'*', 0, 20, 0}) + QByteArray(20, char(0xFF)) + "A\n"
        << "[UNKNOWN 1B 2A 00 14 00 FF FF FF FF FF FF FF FF FF FF FF +9]\n[L] A\n";
    QTest::newRow("lone control byte") << bytes({0x07}) + "A\n"
                                       << "[UNKNOWN 07]\n[L] A\n";
    // A second ESC restarts the command, so the first is reported alone and ESC E 1 still applies.
    QTest::newRow("ESC before ESC is a lone prefix") << kEsc + kEsc + bytes({'E', 1}) + "A\n"
                                                     << "[UNKNOWN 1B]\n[L][B] A\n";
    QTest::newRow("stream ends after ESC") << "A\n" + kEsc << "[L] A\n[TRUNCATED 1B]\n";
    QTest::newRow("stream ends inside ESC p") << kEsc + bytes({'p', 0}) << "[TRUNCATED 1B 70 00]\n";
    // A 2 x 2 image needs 4 data bytes; with only one present at the end of the stream, the whole
    // command is reported as truncated.
    QTest::newRow("stream ends inside raster data")
        << raster(2, 2, bytes({0xFF})) << "[TRUNCATED 1D 76 30 00 02 00 02 00 FF]\n";
    QTest::newRow("text without line end is printed at the end") << QByteArray("tail") << "[L] tail\n";
    // 48 bytes per row at 8 dots per byte gives 384 dots.
    QTest::newRow("image") << raster(48, 2, QByteArray(96, 0)) << "[IMAGE 384x2]\n";
    QTest::newRow("image ends the line before it") << "A" + raster(1, 1, bytes({0x80})) << "[L] A\n[IMAGE 8x1]\n";
    QTest::newRow("full cut") << "A\n" + kGs + bytes({'V', 0}) << "[L] A\n[CUT full]\n";
    // Mode 66 takes a feed parameter, which is consumed with the command.
    QTest::newRow("partial cut with feed") << kGs + bytes({'V', 66, 3}) << "[CUT partial]\n";
    QTest::newRow("cut prints the unfinished line") << "A" + kGs + bytes({'V', 1}) << "[L] A\n[CUT partial]\n";
    // ESC t 16 selects WPC1252, where byte 0xE9 reads as é.
    QTest::newRow("code page text") << kEsc + bytes({'t', 16}) + "Caf" + bytes({0xE9}) + "\n"
                                    << QStringLiteral("[L] Caf\u00E9\n");
}

void TestEscPosDecoder::transcript()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, expected);

    // decode() is called without a code page here, so every row is read with the default table.
    const QList<PrintedJob> jobs = EscPosDecoder::decode(stream);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.first().transcript(), expected);
    QCOMPARE(jobs.first().rawBytes(), stream);
}

void TestEscPosDecoder::feedsInPieces_data()
{
    transcript_data();
}

// A command split between two reads decodes as if it came whole, whatever the piece size.
void TestEscPosDecoder::feedsInPieces()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, expected);

    // Piece sizes 1, 2, 3 and 7 put split points inside every kind of command, header and
    // parameter in the rows.
    for (const qsizetype pieceSize : {1, 2, 3, 7}) {
        EscPosDecoder decoder;
        for (qsizetype i = 0; i < stream.size(); i += pieceSize)
            decoder.feed(QByteArrayView(stream).sliced(i, std::min(pieceSize, stream.size() - i)));
        decoder.finish();
        const QList<PrintedJob> jobs = decoder.takeJobs();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().transcript(), expected);
        QCOMPARE(jobs.first().rawBytes(), stream);
    }
}

// The kitchen ticket as the preparation renderer emits it for the order 'CMD-0042'.
void TestEscPosDecoder::preparationTicket()
{
    // The ticket sends some style commands twice in a row. They must collapse into the same tags
    // as one command would give.
    const QByteArray dashes(32, '-');
    const QByteArray doubleBold = kGs + bytes({'!', 17}) + kEsc + bytes({'E', 1});
    const QByteArray normal = kGs + bytes({'!', 0}) + kEsc + bytes({'E', 0});
    const QByteArray centre = kEsc + bytes({'a', 1});
    const QByteArray left = kEsc + bytes({'a', 0});
    const QByteArray stream = kEsc + "@" + centre + doubleBold + doubleBold + "Le Port\n" + normal + kEsc
        + bytes({'E', 0}) + kGs + bytes({'!', 0}) + kEsc + bytes({'E', 1}) + "Cuisine\n" + normal + left + dashes + "\n"
        + kEsc + bytes({'E', 1}) + "Table : 5\n" + normal + "Heure : 05/03/2024 14:07\nServeur : Ali\n" + dashes + "\n"
        + doubleBold + doubleBold + "2x Caf crme\n" + normal + kEsc + bytes({'E', 0}) + kGs + bytes({'!', 0})
        + "+ Lait\n" + dashes + "\n" + centre + "Bon service\n" + left + centre + doubleBold + "Commande\nCMD-0042\n"
        + normal + left + "\n\n\n" + kGs + bytes({'V', 66, 0});

    const PrintedJob job = onlyJob(stream);
    const QString line(32, u'-');
    QCOMPARE(job.transcript(),
             QStringLiteral("[C][B][2x] Le Port\n"
                            "[C][B] Cuisine\n"
                            "[L] %1\n"
                            "[L][B] Table : 5\n"
                            "[L] Heure : 05/03/2024 14:07\n"
                            "[L] Serveur : Ali\n"
                            "[L] %1\n"
                            "[L][B][2x] 2x Caf crme\n"
                            "[L] + Lait\n"
                            "[L] %1\n"
                            "[C] Bon service\n"
                            "[C][B][2x] Commande\n"
                            "[C][B][2x] CMD-0042\n"
                            "[FEED 3]\n"
                            "[CUT partial]\n")
                 .arg(line));
    // Thirteen printed lines; the three LFs before the cut become the single FEED 3 entry.
    QCOMPARE(job.lines().size(), 13);
    QCOMPARE(job.feedLines(), 3);
    QCOMPARE(job.cut(), PrintedJob::CutKind::Partial);
    QVERIFY(job.unknownCommands().isEmpty());
}

// The cash receipt carries Latin-1 bytes ("é" is 233) and selects no code page: with WPC1252
// in force they read right, with the PC437 default they do not.
void TestEscPosDecoder::cashReceipt()
{
    const QByteArray stream = kEsc + "@" + kEsc + bytes({'a', 1}) + kGs + bytes({'!', 17}) + kEsc + bytes({'E', 1})
        + "Le Port\n" + kGs + bytes({'!', 0}) + kEsc + bytes({'E', 0}) + "TICKET CAISSE\n" + kEsc + bytes({'a', 0})
        + "R" + bytes({0xE9}) + "f" + bytes({0xE9}) + "rence : CMD-0042\n2x Th" + bytes({0xE9}) + "\n   30.00 MAD\n"
        + kGs + bytes({'!', 17}) + kEsc + bytes({'E', 1}) + "TOTAL : 30.00 MAD\n" + kGs + bytes({'!', 0}) + kEsc
        + bytes({'E', 0}) + "\n\n\n" + kGs + bytes({'V', 66, 0});

    QCOMPARE(onlyJob(stream, EscPosCodePage::Wpc1252).transcript(),
             QStringLiteral("[C][B][2x] Le Port\n"
                            "[C] TICKET CAISSE\n"
                            "[L] R\u00E9f\u00E9rence : CMD-0042\n"
                            "[L] 2x Th\u00E9\n"
                            "[L]    30.00 MAD\n"
                            "[L][B][2x] TOTAL : 30.00 MAD\n"
                            "[FEED 3]\n"
                            "[CUT partial]\n"));
    // Under PC437, byte 0xE9 is Θ, so the same bytes read differently without WPC1252.
    QCOMPARE(onlyJob(stream).lines().at(2).text(), QStringLiteral("R\u0398f\u0398rence : CMD-0042"));
}

void TestEscPosDecoder::splitsJobs_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("cuts");

    const QByteArray text("A\n");
    // GS V with 0 or 48 is a full cut, and 1 or 49 is partial. Modes 65, 66, 97 and 104 also take
    // a feed byte.
    QTest::newRow("GS V 0") << text + kGs + bytes({'V', 0}) << QStringList{"full"};
    QTest::newRow("GS V 1") << text + kGs + bytes({'V', 1}) << QStringList{"partial"};
    QTest::newRow("GS V 48") << text + kGs + bytes({'V', 48}) << QStringList{"full"};
    QTest::newRow("GS V 49") << text + kGs + bytes({'V', 49}) << QStringList{"partial"};
    QTest::newRow("GS V 65 n") << text + kGs + bytes({'V', 65, 5}) << QStringList{"full"};
    QTest::newRow("GS V 66 n") << text + kGs + bytes({'V', 66, 0}) << QStringList{"partial"};
    QTest::newRow("GS V 97 n") << text + kGs + bytes({'V', 97, 0}) << QStringList{"full"};
    QTest::newRow("GS V 104 n") << text + kGs + bytes({'V', 104, 0}) << QStringList{"partial"};
    QTest::newRow("ESC i") << text + kEsc + "i" << QStringList{"full"};
    QTest::newRow("ESC m") << text + kEsc + "m" << QStringList{"partial"};
    QTest::newRow("two cuts, two jobs") << text + kGs + bytes({'V', 0}) + text + kGs + bytes({'V', 66, 0})
                                        << QStringList{"full", "partial"};
    // Bytes after the last cut still form a job, with cut kind "none".
    QTest::newRow("remainder is a job") << text + kGs + bytes({'V', 0}) + text << QStringList{"full", "none"};
    QTest::newRow("a remainder of commands only is a job")
        << text + kGs + bytes({'V', 0}) + kEsc + "@" << QStringList{"full", "none"};
    QTest::newRow("no cut") << text << QStringList{"none"};
    // An empty stream yields no job at all, not one empty job.
    QTest::newRow("empty stream") << QByteArray() << QStringList{};
    QTest::newRow("invalid GS V m does not cut") << text + kGs + bytes({'V', 7}) << QStringList{"none"};
    // The bytes GS V 0 here are the three data bytes of a one-row image, so they are pixels and
    // not a cut.
    QTest::newRow("cut bytes inside raster data do not cut")
        << raster(3, 1, kGs + bytes({'V', 0})) << QStringList{"none"};
}

void TestEscPosDecoder::splitsJobs()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, cuts);

    const QList<PrintedJob> jobs = EscPosDecoder::decode(stream);
    QStringList found;
    QByteArray together;
    for (const PrintedJob &job : jobs) {
        // cutKindName gives the strings that the rows list: "full", "partial" or "none".
        found << PrintedJob::cutKindName(job.cut());
        together += job.rawBytes();
    }
    QCOMPARE(found, cuts);
    QCOMPARE(together, stream);
}

void TestEscPosDecoder::rasterDimensions_data()
{
    QTest::addColumn<int>("bytesPerRow");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("printed");

    QTest::newRow("384 dots, 48 bytes") << 48 << 120 << 0 << QSize(384, 120);
    // 385 dots round up to 49 bytes, so the printed image is 392 dots wide.
    QTest::newRow("385 dots need 49 bytes") << 49 << 30 << 0 << QSize(392, 30);
    QTest::newRow("576 dots") << 72 << 3 << 0 << QSize(576, 3);
    QTest::newRow("height over 255 uses yH") << 1 << 300 << 0 << QSize(8, 300);
    QTest::newRow("width over 255 bytes uses xH") << 260 << 1 << 0 << QSize(2080, 1);
    // Mode 1 doubles the width, mode 2 doubles the height and mode 3 doubles both; the digit '3'
    // acts as 3. Two bytes are 16 dots, so double width gives 32.
    QTest::newRow("double width") << 2 << 5 << 1 << QSize(32, 5);
    QTest::newRow("double height") << 2 << 5 << 2 << QSize(16, 10);
    QTest::newRow("quadruple, digit form") << 2 << 5 << int('3') << QSize(32, 10);
}

void TestEscPosDecoder::rasterDimensions()
{
    QFETCH(int, bytesPerRow);
    QFETCH(int, height);
    QFETCH(int, mode);
    QFETCH(QSize, printed);

    // If the header were read with the wrong size, "after" would be taken as pixel data or the
    // image would eat it.
    const QByteArray stream = raster(bytesPerRow, height, QByteArray(bytesPerRow * height, 0), mode) + "after\n";
    const PrintedJob job = onlyJob(stream);
    QCOMPARE(job.images().size(), 1);
    const PrintedImage image = job.images().first();
    QCOMPARE(image.bytesPerRow, bytesPerRow);
    QCOMPARE(image.height, height);
    QCOMPARE(image.toImage().size(), printed);
    // The data was taken whole: the text after it is text.
    QCOMPARE(job.lines().size(), 1);
    QCOMPARE(job.lines().first().text(), QStringLiteral("after"));
}

// A 385-dot label row is 49 bytes; dot 384 is the top bit of the last byte.
void TestEscPosDecoder::rasterBitPacking()
{
    // Ceiling division: 385 dots need 49 bytes.
    const int bytesPerRow = (385 + 7) / 8;
    QCOMPARE(bytesPerRow, 49);
    QByteArray data(bytesPerRow * 3, 0);
    data[0] = char(0x80);                    // dot 0, row 0
    // Bits run from the most significant: 0x01 in byte 1 is dot 8 + 7 = 15.
    data[1] = char(0x01);                    // dot 15, row 0
    // 0x20 is the third bit of byte 5, so dot 5 * 8 + 2 = 42.
    data[bytesPerRow + 5] = char(0x20);      // dot 42, row 1
    data[2 * bytesPerRow + 48] = char(0x80); // dot 384, row 2
    const PrintedImage image = onlyJob(raster(bytesPerRow, 3, data)).images().value(0);

    const QList<QPoint> black{{0, 0}, {15, 0}, {42, 1}, {384, 2}};
    const QImage dots = image.toImage();
    int blackCount = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool expected = black.contains(QPoint(x, y));
            QVERIFY2(image.isBlack(x, y) == expected, qPrintable(QStringLiteral("dot %1,%2").arg(x).arg(y)));
            QCOMPARE(qGray(dots.pixel(x, y)) < 128, expected);
            blackCount += image.isBlack(x, y) ? 1 : 0;
        }
    }
    QCOMPARE(blackCount, 4);
    // Dot 385 lies in the padding bits of the last byte, which are zero.
    QVERIFY(!image.isBlack(385, 2));
}

void TestEscPosDecoder::drawerPulse_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("onMs");
    QTest::addColumn<int>("offMs");

    // ESC p times are in 2 ms units: 25 and 250 give 50 and 500 ms. m 0 or '0' selects pin 2, and
    // m 1 or '1' selects pin 5.
    QTest::newRow("ESC p 0, pin 2") << kEsc + bytes({'p', 0, 25, 250}) << 2 << 50 << 500;
    QTest::newRow("ESC p 1, pin 5") << kEsc + bytes({'p', 1, 50, 50}) << 5 << 100 << 100;
    QTest::newRow("ESC p '0'") << kEsc + bytes({'p', '0', 10, 20}) << 2 << 20 << 40;
    QTest::newRow("ESC p '1'") << kEsc + bytes({'p', '1', 10, 20}) << 5 << 20 << 40;
    // DLE DC4 1 uses 100 ms units, so t = 3 gives 300 ms on and 300 ms off on pin 2.
    QTest::newRow("DLE DC4 1, real time") << bytes({0x10, 0x14, 1, 0, 3}) << 2 << 300 << 300;
}

void TestEscPosDecoder::drawerPulse()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, pin);
    QFETCH(int, onMs);
    QFETCH(int, offMs);

    const QList<PrintedJob::DrawerPulse> pulses = onlyJob(stream).drawerPulses();
    QCOMPARE(pulses.size(), 1);
    QCOMPARE(pulses.first(), (PrintedJob::DrawerPulse{pin, onMs, offMs}));
}

void TestEscPosDecoder::codePage_data()
{
    QTest::addColumn<int>("defaultPage");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("expected");

    // ESC t 19 selects PC858, ESC t 16 selects WPC1252, and ESC t 2 selects PC850.
    const QByteArray pc858 = kEsc + bytes({'t', 19});
    const QByteArray wpc1252 = kEsc + bytes({'t', 16});
    const int pc437 = EscPosCodePage::Pc437;
    QTest::newRow("PC437 default: é à ç") << pc437 << bytes({0x82, 0x85, 0x87}) << "éàç";
    QTest::newRow("PC437: capitals and ñ") << pc437 << bytes({0x90, 0x80, 0xA4}) << "ÉÇñ";
    QTest::newRow("PC437: 233 is theta") << pc437 << bytes({0xE9}) << "Θ";
    QTest::newRow("PC858: é à ç") << pc437 << pc858 + bytes({0x82, 0x85, 0x87}) << "éàç";
    QTest::newRow("PC858: È Ê Ë") << pc437 << pc858 + bytes({0xD4, 0xD2, 0xD3}) << "ÈÊË";
    QTest::newRow("PC858: euro") << pc437 << pc858 + bytes({0xD5}) << "€";
    QTest::newRow("PC850: dotless i") << pc437 << kEsc + bytes({'t', 2, 0xD5}) << "ı";
    QTest::newRow("WPC1252: é à ç") << pc437 << wpc1252 + bytes({0xE9, 0xE0, 0xE7}) << "éàç";
    QTest::newRow("WPC1252: euro, quotes") << pc437 << wpc1252 + bytes({0x80, 0x93, 0x94}) << "€“”";
    // 0x81 has no character in WPC1252 and reads as '?'.
    QTest::newRow("WPC1252: undefined byte") << pc437 << wpc1252 + bytes({0x81}) << "?";
    QTest::newRow("WPC1252 as default") << int(EscPosCodePage::Wpc1252) << bytes({0xE9}) << "é";
    // ESC @ goes back to the decoder's default page, not to the last one selected.
    QTest::newRow("ESC @ restores the default") << pc437 << wpc1252 + kEsc + "@" + bytes({0xE9}) << "Θ";
    // The same byte 0x82 is é in PC437 and the low quote ‚ in WPC1252; the switch takes effect
    // mid-line.
    QTest::newRow("switch inside a line") << pc437 << bytes({0x82}) + wpc1252 + bytes({0x82}) << "é‚";
    // An unsupported table turns high bytes into '?', while ASCII still reads normally.
    QTest::newRow("unknown table") << pc437 << kEsc + bytes({'t', 1, 0x82}) + "a"
                                   << "?a";
    QTest::newRow("ASCII in every table") << pc437 << kEsc + bytes({'t', 99}) + "Az~ "
                                          << "Az~ ";
}

void TestEscPosDecoder::codePage()
{
    QFETCH(int, defaultPage);
    QFETCH(QByteArray, stream);
    QFETCH(QString, expected);

    const QList<PrintedLine> lines = onlyJob(stream + "\n", defaultPage).lines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().text(), expected);
}

// A raster header announcing gigabytes is not waited for: the bytes after it decode at once.
void TestEscPosDecoder::oversizedRasterIsNotAwaited()
{
    EscPosDecoder decoder;
    // xL xH and yL yH of 0xFFFF announce about 4.3 GB. The header is reported as an unknown
    // command, and the cut after it completes a job without finish().
    decoder.feed(kGs + "v0" + bytes({0, 0xFF, 0xFF, 0xFF, 0xFF}) + "A\n" + kGs + bytes({'V', 0}));
    QVERIFY(decoder.hasJobs());
    QCOMPARE(decoder.takeJobs().first().transcript(),
             QStringLiteral("[UNKNOWN 1D 76 30 00 FF FF FF FF]\n[L] A\n[CUT full]\n"));
}

void TestEscPosDecoder::garbageNeverHangsNorLosesBytes_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1u, 2u, 3u, 42u, 2024u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestEscPosDecoder::garbageNeverHangsNorLosesBytes()
{
    QFETCH(quint32, seed);

    // A fixed seed makes any failing stream reproducible.
    QRandomGenerator random(seed);
    // Commands are frequent in the mix, so that prefixes meet odd parameters often.
    const QByteArray alphabet = bytes({0x1B, 0x1D, 0x1C, 0x10, 0x0A, 0x00, 0xFF, 'V', 'v', '0', '!', 'a'});
    QByteArray stream;
    for (int i = 0; i < 20000; ++i) {
        // Half the bytes come from the alphabet of prefixes and parameters, and half are uniform
        // over 0–255.
        stream.append(random.bounded(2) ? alphabet.at(random.bounded(int(alphabet.size())))
                                        : char(random.bounded(256)));
    }
    EscPosDecoder decoder;
    for (qsizetype i = 0; i < stream.size();) {
        const qsizetype piece = std::min<qsizetype>(1 + random.bounded(64), stream.size() - i);
        decoder.feed(QByteArrayView(stream).sliced(i, piece));
        i += piece;
    }
    decoder.finish();
    QByteArray together;
    for (const PrintedJob &job : decoder.takeJobs())
        together += job.rawBytes();
    // Returning at all shows the decoder did not hang. Joined raw bytes equal to the input show
    // that nothing was lost or duplicated.
    QCOMPARE(together, stream);
}

void TestEscPosDecoder::renderWidth_data()
{
    QTest::addColumn<int>("dotWidth");
    QTest::newRow("58 mm") << 384;
    QTest::newRow("80 mm") << 576;
}

void TestEscPosDecoder::renderWidth()
{
    QFETCH(int, dotWidth);
    const QImage paper = onlyJob("Hello\n" + kGs + bytes({'V', 0})).render(dotWidth);
    QCOMPARE(paper.width(), dotWidth);
    QVERIFY(!inkBox(paper).isEmpty());
}

void TestEscPosDecoder::renderAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("dotWidth");
    QTest::addColumn<int>("cellLeft");

    // One 12-dot character: at the left edge, in the middle, at the right edge.
    QTest::newRow("left 384") << 0 << 384 << 0;
    // A 12-dot cell is centred at (384 - 12) / 2 = 186 and right-aligned at 384 - 12 = 372; for
    // 576 dots these are 282 and 564.
    QTest::newRow("centre 384") << 1 << 384 << 186;
    QTest::newRow("right 384") << 2 << 384 << 372;
    QTest::newRow("centre 576") << 1 << 576 << 282;
    QTest::newRow("right 576") << 2 << 576 << 564;
}

void TestEscPosDecoder::renderAlignment()
{
    QFETCH(int, alignment);
    QFETCH(int, dotWidth);
    QFETCH(int, cellLeft);

    const QImage paper = onlyJob(kEsc + bytes({'a', alignment}) + "W\n").render(dotWidth);
    const QRect ink = inkBox(paper);
    QVERIFY(!ink.isEmpty());
    // The ink must stay inside the one 12-dot cell expected for the alignment.
    QVERIFY2(ink.left() >= cellLeft && ink.right() < cellLeft + 12,
             qPrintable(QStringLiteral("ink from %1 to %2").arg(ink.left()).arg(ink.right())));
}

// Raster dots land on paper one for one, below the top margin.
void TestEscPosDecoder::renderRasterDotForDot()
{
    // Row 0 is 0xA0 0x01, giving dots 0, 2 and 15. Row 1 is 0x00 0x80, giving dot 8.
    const QByteArray data = bytes({0xA0, 0x01, 0x00, 0x80});
    const QImage paper = onlyJob(raster(2, 2, data)).render(384);
    const int top = JobRenderer::kMargin;
    const QList<QPoint> black{{0, top}, {2, top}, {15, top}, {8, top + 1}};
    // The page is the top and bottom margins plus the two raster rows, with no extra line spacing.
    QCOMPARE(paper.height(), 2 * JobRenderer::kMargin + 2);
    for (int y = 0; y < paper.height(); ++y) {
        for (int x = 0; x < paper.width(); ++x)
            QCOMPARE(qGray(paper.pixel(x, y)) < 128, black.contains(QPoint(x, y)));
    }
}

void TestEscPosDecoder::renderSizes()
{
    const QRect normal = inkBox(onlyJob(QByteArray("H\n")).render(384));
    const QRect doubled = inkBox(onlyJob(kGs + bytes({'!', 0x11}) + "H\n").render(384));
    const QRect wide = inkBox(onlyJob(kGs + bytes({'!', 0x10}) + "H\n").render(384));
    QVERIFY(!normal.isEmpty());
    // The font is drawn at the larger size, not blown up dot by dot, so allow some slack.
    QVERIFY(doubled.height() * 10 >= normal.height() * 17);
    QVERIFY(doubled.width() * 10 >= normal.width() * 17);
    QVERIFY(wide.width() * 10 >= normal.width() * 17);
    // Double width alone must not make the glyph taller, allowing one dot of slack.
    QVERIFY(wide.height() <= normal.height() + 1);
    // Line height grows with the character: a double-size line is 48 dots, not 30.
    QCOMPARE(onlyJob(kGs + bytes({'!', 0x11}) + "H\n").render(384).height(), 2 * JobRenderer::kMargin + 48);
    QCOMPARE(onlyJob(QByteArray("H\n")).render(384).height(), 2 * JobRenderer::kMargin + 30);
}

// 33 characters do not fit 384 dots (32 columns): the printer goes on on a second line.
void TestEscPosDecoder::renderWrapsAtPaperEdge()
{
    // At 12 dots per character, 384 dots hold 32 columns.
    const PrintedJob fits = onlyJob(QByteArray(32, 'W') + "\n");
    const PrintedJob wraps = onlyJob(QByteArray(33, 'W') + "\n");
    QCOMPARE(fits.render(384).height(), 2 * JobRenderer::kMargin + 30);
    QCOMPARE(wraps.render(384).height(), 2 * JobRenderer::kMargin + 60);
    QCOMPARE(wraps.render(576).height(), 2 * JobRenderer::kMargin + 30);
    // The wrapped 33rd character sits in the second 30-dot row, inside the first 12-dot cell.
    const QRect secondRow = inkBox(wraps.render(384).copy(0, JobRenderer::kMargin + 30, 384, 30));
    QVERIFY(!secondRow.isEmpty());
    QVERIFY(secondRow.right() < 12);
}

// Each tab used to measure the whole line again: 40,000 tabs after a style change took minutes.
void TestEscPosDecoder::tabsAfterAStyleChangeKeepTheirColumns()
{
    constexpr int kTabs = 40000;
    const QByteArray stream =
        "A" + kEsc + "E" + bytes({1}) + QByteArray(kTabs, '\t') + "B" + kEsc + "E" + bytes({0}) + "\tC\n";
    const QList<PrintedLine> lines = onlyJob(stream).lines();
    QCOMPARE(lines.size(), 2);
    const PrintedLine line = lines.first();
    QCOMPARE(line.runs.size(), 2);
    QCOMPARE(line.runs.at(0).text, QStringLiteral("A"));
    // Every tab moves to the next multiple of 8, counted from the start of the line, up to the
    // line's last column; the tabs after that are ignored.
    QCOMPARE(line.runs.at(1).text, QString(EscPosDecoder::kMaxLineColumns - 1, u' '));
    QVERIFY(line.runs.at(1).style.bold);
    // The full line is printed: the next character starts a line of its own.
    const PrintedLine next = lines.at(1);
    QCOMPARE(next.runs.size(), 2);
    QCOMPARE(next.runs.at(0).text, QStringLiteral("B"));
    QVERIFY(next.runs.at(0).style.bold);
    // "B" starts the next line at column 0, so the tab to column 8 adds 7 spaces. Bold is off by
    // then, so the spaces begin a new run.
    QCOMPARE(next.runs.at(1).text, QString(7, u' ') + u'C');

    // Tab stops set by ESC D count from the start of the line as well, across style changes.
    const QByteArray stops = kEsc + "D" + bytes({4, 10, 0}) + "x" + kEsc + "E" + bytes({1}) + "\t\t\t\ty\n";
    // With stops at 4 and 10, "x" plus 3 spaces reaches 4 and 6 more reach 10. The later tabs are
    // ignored, giving 9 spaces before "y".
    QCOMPARE(onlyJob(stops).lines().value(0).text(), QStringLiteral("x         y"));
}

void TestEscPosDecoder::feedsBeyondAnyPaperStopAtTheLimit_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("paperLength");

    // 34,000 feeds of 255 lines of 255 dots: over 2^31 dots of paper, which an int cannot hold.
    QByteArray feeds = kEsc + "3" + bytes({255});
    for (int i = 0; i < 34000; ++i)
        feeds += kEsc + "d" + bytes({255});
    // The closing line keeps the spacing of 255 dots.
    QTest::newRow("ESC d 255 with ESC 3 255") << feeds << qint64(34000) * 255 * 255 + 255 + 2 * JobRenderer::kMargin;

    QByteArray lines;
    for (int i = 0; i < 33000; ++i)
        lines += "x\n";
    // The 33,000 lines plus the "end" line are 33,001 lines at 30 dots each.
    QTest::newRow("33,000 printed lines") << lines << qint64(33001) * 30 + 2 * JobRenderer::kMargin;

    // Empty lines feed by the line spacing; the closing line is 192 dots high at 8 x 8.
    const QByteArray tall = kGs + "!" + bytes({0x77}) + QByteArray(100000, '\n');
    // Empty lines feed the plain 30-dot spacing, not the magnified height. Only the "end" line is
    // 192 dots high at 8 x 8.
    QTest::newRow("100,000 feeds at 8x size") << tall << qint64(100000) * 30 + 192 + 2 * JobRenderer::kMargin;
}

void TestEscPosDecoder::feedsBeyondAnyPaperStopAtTheLimit()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, paperLength);
    const PrintedJob job = onlyJob(stream + "end\n");
    const JobRenderer renderer(384);
    // fullHeight reports the unclipped length as qint64, while render() clips the image to
    // kMaxHeight.
    QCOMPARE(renderer.fullHeight(job), paperLength);
    const QImage paper = renderer.render(job);
    QVERIFY(!paper.isNull());
    QCOMPARE(paper.height(), JobRenderer::kMaxHeight);
    QCOMPARE(paper.width(), 384);
}

void TestEscPosDecoder::lineLongerThanThePaperIsCutOff()
{
    // Two million characters at 8 x 8: 83,334 rows of 192 dots, far past the end of the paper.
    const QByteArray stream = kGs + "!" + bytes({0x77}) + QByteArray(2000000, 'W') + "\n";
    const PrintedJob job = onlyJob(stream);
    // The second argument caps the image height, as the 4000-row result below shows.
    const JobRenderer renderer(384, 4000);
    // The expected length counts four characters in each 192-dot row.
    QCOMPARE(renderer.fullHeight(job), qint64(2000000 / 4) * 192 + 2 * JobRenderer::kMargin);
    const QImage paper = renderer.render(job);
    QCOMPARE(paper.size(), QSize(384, 4000));
    // The rows that fit are drawn: characters all the way down to the cut.
    QVERIFY(!inkBox(paper.copy(0, 3700, 384, 200)).isEmpty());
}

void TestEscPosDecoder::rasterLargerThanThePaperIsCropped()
{
    // 65,528 dots wide and 2,000 rows at double width and height: 16 MB of data for 384 dots.
    constexpr int kBytesPerRow = 8191;
    constexpr int kRows = 2000;
    QByteArray data(qsizetype(kBytesPerRow) * kRows, '\0');
    data[0] = char(0x80);                                     // the first dot of the first row
    data[qsizetype(kBytesPerRow) * (kRows - 1)] = char(0x80); // and of the last row
    const PrintedJob job = onlyJob(raster(kBytesPerRow, kRows, data, 3));
    QCOMPARE(job.images().value(0).printedSize(), QSize(kBytesPerRow * 16, kRows * 2));

    const QImage paper = JobRenderer(384).render(job);
    // Only the width is cropped to the paper: all 4000 doubled rows are kept between the margins.
    QCOMPARE(paper.height(), 2 * JobRenderer::kMargin + 2 * kRows);
    const int top = JobRenderer::kMargin;
    // Each set dot becomes a 2 x 2 block, so ink spans x 0–1 from the first row to the last. The
    // white pixel at top + 2 shows the rows between are blank.
    QCOMPARE(inkBox(paper), QRect(0, top, 2, 2 * kRows));
    QVERIFY(qGray(paper.pixel(1, top + 1)) < 128);
    QVERIFY(qGray(paper.pixel(0, top + 2 * kRows - 1)) < 128);
    QVERIFY(qGray(paper.pixel(0, top + 2)) >= 128);

    // Only the part on the paper is made into an image.
    const QImage dots = job.images().value(0).toImage(384, 100);
    QCOMPARE(dots.size(), QSize(384, 100));
}

void TestEscPosDecoder::linesStopAtTheLastColumn_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("lines");

    constexpr qsizetype kLast = EscPosDecoder::kMaxLineColumns;
    QTest::newRow("a full line") << QByteArray(kLast, 'W') + "\n" << QStringList{QString(kLast, u'W')};
    QTest::newRow("text beyond the last column goes on on a new line") << QByteArray(kLast + 5, 'W')
            + "\n" << QStringList{QString(kLast, u'W'), QString(5, u'W')};
    QTest::newRow("twice as long") << QByteArray(2 * kLast + 1, 'x') + "\n"
                                   << QStringList{QString(kLast, u'x'), QString(kLast, u'x'), QStringLiteral("x")};
    // The first tab fills the 3 columns left, the second is ignored because the line is full, and
    // "b" starts a new line.
    QTest::newRow("a tab stops at the last column, the next is ignored") << QByteArray(kLast - 3, 'a')
            + "\t\tb\n" << QStringList{QString(kLast - 3, u'a') + QString(3, u' '), "b"};
    // Tabs never wrap: any number of them leaves one line of kMaxLineColumns spaces.
    QTest::newRow("tabs alone never make a second line") << QByteArray(3 * kLast, '\t') + "\n"
                                                         << QStringList{QString(kLast, u' ')};
    // The only stop is 255. The first tab reaches it, the second finds no stop and is ignored, and
    // "x" goes at column 255. The next line uses the stop again.
    QTest::newRow("a tab stop at column 255, once per line") << kEsc + "D" + bytes({255, 0})
            + "\t\tx\n\t\n" << QStringList{QString(255, u' ') + u'x', QString(255, u' ')};
}

void TestEscPosDecoder::linesStopAtTheLastColumn()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, lines);
    QStringList texts;
    for (const PrintedLine &line : onlyJob(stream).lines())
        texts << line.text();
    QCOMPARE(texts, lines);
}

void TestEscPosDecoder::memoryStaysBoundedPerInputByte_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("firstLine"); // the first line decoded; empty when none is

    constexpr qsizetype kSize = 1024 * 1024;
    const QByteArray stop255 = kEsc + "D" + bytes({255, 0});
    // Each HT LF used to make a line of 255 spaces: about 580 bytes held per byte read.
    QTest::newRow("a tab to column 255 and a line end") << escPosRepeated(stop255, "\t\n", kSize) << QString(255, u' ');
    QTest::newRow("the same with a cut after each line")
        << escPosRepeated(stop255, "\t\n" + kEsc + "i", kSize) << QString(255, u' ');
    QTest::newRow("tabs across a whole line")
        << escPosRepeated({}, QByteArray(128, '\t') + "\n", kSize) << QString(EscPosDecoder::kMaxLineColumns, u' ');
    QTest::newRow("short lines") << escPosRepeated({}, "x\n", kSize) << "x";
    QTest::newRow("short lines, each cut") << escPosRepeated({}, "x\n" + kEsc + "i", kSize) << "x";
    QTest::newRow("a style change on every character")
        << escPosRepeated({}, kEsc + "E" + bytes({1}) + "a" + kEsc + "E" + bytes({0}) + "b", kSize)
        << QStringLiteral("ab").repeated(EscPosDecoder::kMaxLineColumns / 2);
    QTest::newRow("unknown bytes") << escPosRepeated({}, QByteArray(1, '\0'), kSize) << QString();
    // The spacing alternates between 1 and 2 dots, so neighbouring feeds differ and are kept as
    // separate items.
    QTest::newRow("feeds that cannot merge")
        << escPosRepeated({}, kEsc + "3" + bytes({1}) + "\n" + kEsc + "3" + bytes({2}) + "\n", kSize) << QString();
    QTest::newRow("drawer pulses") << escPosRepeated({}, kEsc + "p" + bytes({0, 1, 1}), kSize) << QString();
    // raster(0, 0) is a complete header with no data, so each copy is an empty image.
    QTest::newRow("empty images") << escPosRepeated({}, raster(0, 0, {}), kSize) << QString();
}

// Whatever the stream, what the decoder keeps stays within a small multiple of what it read.
void TestEscPosDecoder::memoryStaysBoundedPerInputByte()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, firstLine);
    const QList<PrintedJob> jobs = EscPosDecoder::decode(stream);
    QVERIFY(!jobs.isEmpty());
    const qsizetype held = escPosHeldBytes(jobs);
    // The held estimate must stay within eight times the input size.
    QVERIFY2(held <= 8 * stream.size(),
             qPrintable(QStringLiteral("%1 bytes held for %2 read").arg(held).arg(stream.size())));
    // Every byte is kept, and the decoding stopped where the paper ran out.
    QByteArray together;
    for (const PrintedJob &job : jobs)
        together += job.rawBytes();
    QCOMPARE(together, stream);
    // Every row's 1 MiB stream ends past the paper limit, but only the last job may carry the
    // marker.
    QVERIFY(jobs.last().paperLimitReached());
    QVERIFY(jobs.last().transcript().endsWith(QStringLiteral("[PAPER LIMIT]\n")));
    for (qsizetype i = 0; i + 1 < jobs.size(); ++i)
        QVERIFY(!jobs.at(i).paperLimitReached());
    const QList<PrintedLine> lines = jobs.first().lines();
    QCOMPARE(lines.isEmpty() ? QString() : lines.first().text(), firstLine);
}

void TestEscPosDecoder::pastThePaperLimitBytesAreOnlyKept()
{
    // Lines of 1,024 characters until the paper has run out, then a status request, a cut, a
    // line and another cut.
    const QByteArray full = escPosRepeated({}, QByteArray(EscPosDecoder::kMaxLineColumns, 'W') + "\n",
                                           3 * EscPosDecoder::kMaxDecodedBytes / 4);
    const QByteArray after = kEsc + "i" + "after\n" + kGs + bytes({'V', 0});
    const QByteArray statusRequest = bytes({0x10, 0x04, 1}); // answered, no part of the job
    EscPosDecoder decoder;
    decoder.feed(full);
    decoder.feed(statusRequest + after);
    // DLE EOT 1 is reported as status request 1, separately from the jobs, even past the limit.
    QCOMPARE(decoder.takeStatusRequests(), QList<int>{1});
    // Past the limit, the cuts do not complete the job, so nothing is ready before finish().
    QVERIFY(!decoder.hasJobs()); // the cuts past the limit do not end the job
    decoder.finish();
    QList<PrintedJob> jobs = decoder.takeJobs();
    QCOMPARE(jobs.size(), 1);
    const PrintedJob &job = jobs.first();
    QVERIFY(job.paperLimitReached());
    // The raw bytes hold the full and after parts but not the status request.
    QCOMPARE(job.rawBytes(), full + after);
    QCOMPARE(job.cut(), PrintedJob::CutKind::None);
    const QList<PrintedLine> lines = job.lines();
    QVERIFY(!lines.isEmpty());
    // Fewer lines than the input holds shows that decoding stopped once the paper ran out.
    QVERIFY(lines.size() < full.size() / (EscPosDecoder::kMaxLineColumns + 1));
    for (const PrintedLine &line : lines)
        QCOMPARE(line.text(), QString(EscPosDecoder::kMaxLineColumns, u'W'));
    QVERIFY(job.transcript().endsWith(QStringLiteral("W\n[PAPER LIMIT]\n")));

    // The next stream starts on fresh paper.
    decoder.feed("again\n" + kGs + bytes({'V', 1}));
    jobs = decoder.takeJobs();
    QCOMPARE(jobs.size(), 1);
    QVERIFY(!jobs.first().paperLimitReached());
    QCOMPARE(jobs.first().transcript(), QStringLiteral("[L] again\n[CUT partial]\n"));
}

TAVELO_TEST_MAIN(TestEscPosDecoder)
#include "test_escpos_decoder.moc"
