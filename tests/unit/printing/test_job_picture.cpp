/*
 * Checks that a stream of printer bytes, or a queued print job, is drawn as the strip of paper it
 * would print. JobPicture::draw turns ESC/POS bytes and a dot width into an image, the paper
 * length, an error that refuses the drawing, and a cut-off flag. The results are checked against
 * EscPosDecoder and JobRenderer drawing the same jobs one by one. PrintJobPicture::draw first
 * renders a queued job through the fixture's session and clock, then draws the result; it is
 * compared with the bytes the queue really sends on flush. Oversized streams and payloads are
 * refused with a French message, and dotWidthOf reads the paper width from the job's payload.
 */
#include "guarded_test_main.h"
#include "print_queue_fixture.h"

#include "printing/escpos_builder.h"
#include "printing/escpos_decoder.h"
#include "printing/job_picture.h"
#include "printing/job_renderer.h"
#include "printing/print_job_picture.h"

#include <QTest>

using testsupport::runSync;

namespace {

// A ticket of `lines` short text lines, cut at the end.
QByteArray ticket(int lines)
{
    EscPosBuilder out;
    out.initialize();
    for (int i = 0; i < lines; ++i)
        out.line(QStringLiteral("Ligne %1").arg(i));
    // Each ticket ends with its own cut, so tickets joined together decode as separate jobs.
    out.feedAndCut();
    return out.bytes();
}

// Builds a label job whose settings sit at the top level of the payload, `width` included, where
// dotWidthOf reads them for labels. The width is a QJsonValue so that rows can pass either a
// number or another JSON type.
PrintJob labelJob(const QJsonObject &order, const QString &host, const QJsonValue &width)
{
    PrintJob job;
    job.id = QStringLiteral("1700000000000000");
    job.type = PrintJobType::Label;
    job.payload = QJsonObject{
        {"order", order},          {"restaurant_name", "Le Port"},   {"language", "fr"},     {"arabic_font_size", 36},
        {"width", width},          {"connection", "network"},        {"host", host},         {"port", 9100},
        {"bluetooth_address", ""}, {"usb_device", QJsonValue::Null}, {"windows_printer", ""}};
    return job;
}

} // namespace

class TestJobPicture : public QObject
{
    Q_OBJECT

private slots:
    void drawsAsTheVirtualPrinterDoes();
    void streamsOverTheLimitAreRefused_data();
    void streamsOverTheLimitAreRefused();
    void pictureLongerThanThePaperSaysSo();
    void queuedJobIsDrawnFromWhatItWouldSend_data();
    void queuedJobIsDrawnFromWhatItWouldSend();
    void jobThatCannotRenderShowsWhy();
    void oversizedPayloadIsRefusedBeforeRendering();
    void dotWidthOfAJob_data();
    void dotWidthOfAJob();
};

void TestJobPicture::drawsAsTheVirtualPrinterDoes()
{
    // Two jobs in one stream (a cut each): one strip with both, as they leave the printer.
    const QByteArray stream = ticket(3) + ticket(5);
    // 576 dots is the wider paper; the picture must keep exactly that width.
    const JobPicture picture = JobPicture::draw(stream, 576);
    QVERIFY(!picture.refused());
    QCOMPARE(picture.dotWidth, 576);
    QCOMPARE(picture.image.width(), 576);

    const QList<PrintedJob> jobs = EscPosDecoder::decode(stream);
    QCOMPARE(jobs.size(), 2);
    const JobRenderer renderer(576);
    // Each job drawn alone has its own top and bottom margin, so two sums of margins are counted
    // here where the strip has one pair.
    const qint64 separate = renderer.fullHeight(jobs.at(0)) + renderer.fullHeight(jobs.at(1));
    // One strip: the margins of the paper appear once, not once per job.
    QCOMPARE(picture.paperLength, separate - 2 * JobRenderer::kMargin);
    QCOMPARE(picture.image.height(), picture.paperLength);
    QVERIFY(!picture.cutOff());
    // The first job drawn alone is the top of the strip, dot for dot.
    const QImage first = jobs.at(0).render(576);
    // Leaves out the last kMargin rows of the lone drawing, because in the strip the second job
    // follows there.
    const int top = first.height() - JobRenderer::kMargin;
    QCOMPARE(picture.image.copy(0, 0, 576, top), first.copy(0, 0, 576, top));
}

void TestJobPicture::streamsOverTheLimitAreRefused_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("error");

    QTest::newRow("at the limit") << JobPicture::kMaxBytes << QString();
    QTest::newRow("one byte more") << JobPicture::kMaxBytes + 1
                                   << QStringLiteral("Ticket trop volumineux pour être affiché (1\u202f025 Ko, au plus "
                                                     "1\u202f024 Ko).");
}

void TestJobPicture::streamsOverTheLimitAreRefused()
{
    QFETCH(qsizetype, size);
    QFETCH(QString, error);
    // Line feeds: the most paper per byte.
    const JobPicture picture = JobPicture::draw(QByteArray(size, '\n'), 384);
    QCOMPARE(picture.error, error);
    QCOMPARE(picture.refused(), !error.isEmpty());
    // At the limit, the line feeds run past the tallest allowed picture, so the image stops at
    // kMaxHeight and cutOff() is set.
    if (error.isEmpty()) {
        QCOMPARE(picture.image.height(), JobRenderer::kMaxHeight);
        QVERIFY(picture.cutOff());
    }
}

void TestJobPicture::pictureLongerThanThePaperSaysSo()
{
    const JobPicture picture = JobPicture::draw(ticket(2000), 384);
    QCOMPARE(picture.image.height(), JobRenderer::kMaxHeight);
    // 2000 lines of 30 dots each, plus both margins and the cut mark. paperLength keeps this full
    // length while the image is capped at kMaxHeight.
    QCOMPARE(picture.paperLength, qint64(2000) * 30 + 2 * JobRenderer::kMargin + JobRenderer::kCutMarkHeight);
    QVERIFY(picture.cutOff());
}

void TestJobPicture::queuedJobIsDrawnFromWhatItWouldSend_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("dotWidth");
    QTest::newRow("preparation at 576 dots") << "preparation" << 576;
    QTest::newRow("label at 384 dots") << "label" << 384;
}

void TestJobPicture::queuedJobIsDrawnFromWhatItWouldSend()
{
    QFETCH(QString, kind);
    QFETCH(int, dotWidth);
    PrintQueueFixture fixture;
    // Starts from the fixture's preparation job. For a label, its order moves into a label payload
    // with a top-level width; otherwise the width is set inside the "printer" object.
    PrintJob job = fixture.preparationJob(QStringLiteral("1-0"), QStringLiteral("10.0.0.7"));
    if (kind == u"label") {
        job = labelJob(job.payload.value("order").toObject(), QStringLiteral("10.0.0.9"), dotWidth);
    } else {
        QJsonObject printer = job.payload.value("printer").toObject();
        printer.insert("width", dotWidth);
        job.payload.insert("printer", printer);
    }

    // Drawn before the job is enqueued, so any delivery seen later comes from the flush alone.
    const JobPicture picture = runSync(PrintJobPicture::draw(job, fixture.session, fixture.clock));
    QVERIFY2(!picture.refused(), qPrintable(picture.error));
    QCOMPARE(picture.dotWidth, dotWidth);

    // What the printer would receive, drawn by the printer's own decoder and paper.
    fixture.enqueue(job);
    const PrintFlushResult flushed = runSync(fixture.queue().flush());
    QCOMPARE(flushed.printed, 1);
    const QByteArray sent = fixture.transport->onlyBytes();
    // Drawing the bytes that were really sent must give the same image, which shows the picture
    // follows the same rendering path as printing.
    QCOMPARE(picture.image, JobPicture::draw(sent, dotWidth).image);
    // Drawing sent nothing and left the queue alone.
    QCOMPARE(fixture.transport->deliveries().size(), 1);
}

void TestJobPicture::jobThatCannotRenderShowsWhy()
{
    PrintQueueFixture fixture;
    // An empty host leaves the label printer unconfigured, so rendering fails and its message
    // becomes the picture's error.
    const PrintJob job = labelJob(QJsonObject{{"reference", "CMD-1"}}, QString(), 384);
    const JobPicture picture = runSync(PrintJobPicture::draw(job, fixture.session, fixture.clock));
    QVERIFY(picture.refused());
    QCOMPARE(picture.error, QStringLiteral("Imprimante d’étiquettes non configurée."));
    QVERIFY(fixture.transport->deliveries().isEmpty());
}

void TestJobPicture::oversizedPayloadIsRefusedBeforeRendering()
{
    PrintQueueFixture fixture;
    PrintJob job = fixture.preparationJob(QStringLiteral("1-0"), QStringLiteral("10.0.0.7"));
    QJsonObject order = job.payload.value("order").toObject();
    // A note of kMaxPayloadBytes characters is enough on its own to push the payload over the
    // limit. Only the message's start is checked, not the sizes it quotes.
    order.insert("note", QString(PrintJobPicture::kMaxPayloadBytes, u'x'));
    job.payload.insert("order", order);
    const JobPicture picture = runSync(PrintJobPicture::draw(job, fixture.session, fixture.clock));
    QVERIFY(picture.refused());
    QVERIFY2(picture.error.startsWith(QStringLiteral("Ticket trop volumineux pour être affiché (")),
             qPrintable(picture.error));
}

void TestJobPicture::dotWidthOfAJob_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<int>("dotWidth");

    const int preparation = int(PrintJobType::Preparation);
    const int label = int(PrintJobType::Label);
    // Labels read the top-level `width` and ignore the nested printer width of 80. Other types
    // read printer.width. A missing width, a width given as text or an array, or a "printer" that
    // is not an object each fall back to 384 dots.
    QTest::newRow("printer width") << preparation << QJsonObject{{"printer", QJsonObject{{"width", 576}}}} << 576;
    QTest::newRow("printer without width") << preparation << QJsonObject{{"printer", QJsonObject{}}} << 384;
    QTest::newRow("printer width as text")
        << int(PrintJobType::Receipt) << QJsonObject{{"printer", QJsonObject{{"width", "576"}}}} << 384;
    QTest::newRow("printer not an object") << preparation << QJsonObject{{"printer", 12}} << 384;
    QTest::newRow("label width") << label << QJsonObject{{"width", 576}, {"printer", QJsonObject{{"width", 80}}}}
                                 << 576;
    QTest::newRow("label width wrong type") << label << QJsonObject{{"width", QJsonArray{}}} << 384;
}

void TestJobPicture::dotWidthOfAJob()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, payload);
    QFETCH(int, dotWidth);
    PrintJob job;
    job.type = PrintJobType(type);
    job.payload = payload;
    QCOMPARE(PrintJobPicture::dotWidthOf(job), dotWidth);
}

TAVELO_TEST_MAIN(TestJobPicture)
#include "test_job_picture.moc"
