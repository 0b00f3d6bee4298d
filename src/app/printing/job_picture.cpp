/*
 * Turns a raw printer byte stream into a picture. draw refuses streams over kMaxBytes through
 * refusal; otherwise it joins the items of every decoded job onto one strip and asks one
 * JobRenderer for both the bounded image and the full paper length.
 */
#include "printing/job_picture.h"

#include "printing/escpos_decoder.h"
#include "printing/job_renderer.h"

#include <QLocale>

#include <algorithm>

JobPicture JobPicture::draw(const QByteArray &bytes, int dotWidth)
{
    const JobRenderer renderer(dotWidth);
    if (bytes.size() > kMaxBytes)
        return refusal(tooLargeMessage(bytes.size(), kMaxBytes), renderer.dotWidth());

    // The jobs of the stream on one strip, as they come out of the printer one after the other.
    PrintedJob paper;
    // Items are copied job after job in stream order, so the cuts between jobs stay where they
    // fell.
    for (const PrintedJob &job : EscPosDecoder::decode(bytes)) {
        for (const PrintedJob::Item &item : job.items())
            paper.appendItem(item);
    }
    JobPicture picture;
    picture.dotWidth = renderer.dotWidth();
    picture.image = renderer.render(paper);
    picture.paperLength = renderer.fullHeight(paper);
    return picture;
}

JobPicture JobPicture::refusal(QString message, int dotWidth)
{
    JobPicture picture;
    picture.error = std::move(message);
    picture.dotWidth = std::clamp(dotWidth, 8, 2048);
    return picture;
}

QString JobPicture::tooLargeMessage(qint64 bytes, qint64 limit)
{
    const QLocale french(QLocale::French, QLocale::France);
    // Rounds up, so 1 025 bytes show as 2 Ko.
    const auto kibibytes = [&french](qint64 count) { return french.toString((count + 1023) / 1024); };
    return QStringLiteral("Ticket trop volumineux pour être affiché (%1 Ko, au plus %2 Ko).")
        .arg(kibibytes(bytes), kibibytes(limit));
}
