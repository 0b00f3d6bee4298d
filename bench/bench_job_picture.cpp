// Cost of drawing a print job's picture (decode with EscPosDecoder, draw with JobRenderer), as
// the print queue screen and the virtual printer do, for ordinary tickets and for the streams
// that used to be quadratic (tabs) or to overflow (line feeds). The tab rows double the input
// each time: the time should double with it, not quadruple. Run by hand: prints a table,
// asserts nothing.

#include "printing/escpos_builder.h"
#include "printing/escpos_decoder.h"
#include "printing/job_picture.h"
#include "printing/job_renderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QByteArray receiptLike(int lines)
{
    EscPosBuilder out;
    out.initialize().alignCenter().boldOn().line(u"CAFE ATLAS").boldOff().alignLeft();
    for (int i = 0; i < lines; ++i)
        out.line(QStringLiteral("%1x Tajine de poulet          %2,00").arg(i % 4 + 1).arg(65 * (i % 4 + 1)));
    out.feedAndCut();
    return out.bytes();
}

QByteArray tabsAfterStyleChange(int tabs)
{
    return QByteArray("A\x1B"
                      "E\x01",
                      4)
        + QByteArray(tabs, '\t') + "B\n";
}

QByteArray feeds(int count)
{
    QByteArray stream("\x1B"
                      "3\xFF",
                      3);
    for (int i = 0; i < count; ++i)
        stream += QByteArray("\x1B"
                             "d\xFF",
                             3);
    return stream + "end\n";
}

// Median of five runs, in milliseconds.
double medianMs(const std::function<void()> &work)
{
    QList<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        runs.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs.at(2);
}

void row(const char *name, const QByteArray &stream, int dotWidth)
{
    int lines = 0;
    const double decode = medianMs([&] { lines = int(EscPosDecoder::decode(stream).value(0).lines().size()); });
    JobPicture picture;
    const double draw = medianMs([&] { picture = JobPicture::draw(stream, dotWidth); });
    std::printf("| %s | %lld | %.2f | %.2f | %d | %lld |\n", name, qint64(stream.size()), decode, draw,
                picture.image.height(), picture.paperLength);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::printf("| stream | bytes | decode ms | decode and draw ms | picture dots | paper dots |\n");
    std::printf("|---|---|---|---|---|---|\n");
    row("receipt, 12 lines, 576 dots", receiptLike(12), 576);
    row("receipt, 400 lines, 576 dots", receiptLike(400), 576);
    row("10,000 tabs after ESC E", tabsAfterStyleChange(10000), 384);
    row("20,000 tabs after ESC E", tabsAfterStyleChange(20000), 384);
    row("40,000 tabs after ESC E", tabsAfterStyleChange(40000), 384);
    row("80,000 tabs after ESC E", tabsAfterStyleChange(80000), 384);
    row("34,000 x ESC d 255", feeds(34000), 384);
    row("1 MiB of line feeds", QByteArray(JobPicture::kMaxBytes, '\n'), 384);
    return 0;
}
