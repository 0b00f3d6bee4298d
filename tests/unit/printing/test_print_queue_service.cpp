/*
 * Exercises the print queue service end to end against the fixture's in-memory store, fake
 * transport and fixed clock. It covers the JSON form of a single job with its fallbacks and type
 * errors, reading and editing the stored list, and flushing. Flush tests seed jobs, run the
 * coroutine with runSync and compare a PrintFlushResult: the printed, failed and remaining counts
 * plus the paused and busy flags. Several tests hook the transport's send callback to act in the
 * middle of a flush, removing, enqueueing or snapshotting the stored queue and progress keys. They
 * then replay those snapshots in a second fixture to show what a restarted process would read.
 */
#include "guarded_test_main.h"
#include "print_queue_fixture.h"

#include "core/secure_store.h"
#include "models/json_format_exception.h"

#include <QTest>

#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

// Registers the optional types so QTest::addColumn and QFETCH accept them in the data-driven tests
// below.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Failure text used both by the fake transport for a refused host and by failedJob, so recorded
// errors can be compared against it.
const QString kServiceUnreachable = QStringLiteral("Imprimante inaccessible.");

// Builds an expected flush outcome; paused and busy default to false, the usual case of a flush
// that actually ran.
PrintFlushResult flushResult(int printed, int failed, int remaining, bool paused = false, bool busy = false)
{
    PrintFlushResult result;
    result.printed = printed;
    result.failed = failed;
    result.remaining = remaining;
    result.paused = paused;
    result.busy = busy;
    return result;
}

// A copy of the job marked Failed with the given attempt count and the unreachable message, as a
// failed flush would leave it.
PrintJob failedJob(PrintJob job, int attempts)
{
    return job.copyWith(PrintJobStatus::Failed, attempts, kServiceUnreachable);
}

// Parses the raw stored queue text and returns the first element whose id matches, or an empty
// object, so a test can read stored numbers without going through PrintJob::fromJson.
QJsonObject storedJobNamed(const DeferredSecureStore &store, const QString &id)
{
    const QJsonArray array = QJsonDocument::fromJson(store.value(PrintQueueService::kQueueKey)->toUtf8()).array();
    for (const QJsonValue &element : array) {
        if (element.toObject().value("id").toString() == id)
            return element.toObject();
    }
    return {};
}

} // namespace

namespace QTest {
// Lets QCOMPARE print both flush results on a mismatch; QTest frees the returned string with
// delete[], hence qstrdup.
template <>
char *toString(const PrintFlushResult &result)
{
    return qstrdup(QStringLiteral("printed %1, failed %2, remaining %3, paused %4, busy %5")
                       .arg(result.printed)
                       .arg(result.failed)
                       .arg(result.remaining)
                       .arg(result.paused)
                       .arg(result.busy)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestPrintQueueService : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintQueueFixture> f;

private slots:
    // QTest calls init and cleanup around each test function and each data row, so every run
    // starts from a new fixture.
    void init() { f = std::make_unique<PrintQueueFixture>(); }
    void cleanup()
    {
        // Lets any flush still running, such as a follow-up flush or one from startFlush, end
        // before the fixture it uses is destroyed.
        waitForFlushToEnd();
        f.reset();
    }

    // The stored form of one job.

    void storedFormRoundTrips_data()
    {
        // Enums travel as int columns and are cast back below.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("statusName");
        QTest::newRow("new label") << int(PrintJobType::Label) << int(PrintJobStatus::Pending) << 0 << QString()
                                   << "label"
                                   << "pending";
        QTest::newRow("preparation being printed")
            << int(PrintJobType::Preparation) << int(PrintJobStatus::Printing) << 2 << QString() << "preparation"
            << "printing";
        // Only this row carries an error, so across the rows lastError is seen both as JSON null
        // and as text.
        QTest::newRow("failed receipt") << int(PrintJobType::Receipt) << int(PrintJobStatus::Failed) << 3
                                        << kServiceUnreachable << "receipt"
                                        << "failed";
    }
    void storedFormRoundTrips()
    {
        QFETCH(int, type);
        QFETCH(int, status);
        QFETCH(int, attempts);
        QFETCH(QString, lastError);
        QFETCH(QString, typeName);
        QFETCH(QString, statusName);

        // A preparation job with a fixed id; its type, status, attempts and error are then
        // overwritten from the row.
        PrintJob job = f->preparationJob("1709644020123000-0", "10.0.0.5");
        job.type = PrintJobType(type);
        job.status = PrintJobStatus(status);
        job.attempts = attempts;
        // A null QString marks rows with no error and leaves lastError unset; the JSON then holds
        // null rather than an empty string.
        if (!lastError.isNull())
            job.lastError = lastError;

        const QJsonObject json = job.toJson();
        QCOMPARE(json.value("id").toString(), QStringLiteral("1709644020123000-0"));
        QCOMPARE(json.value("type").toString(), typeName);
        QCOMPARE(json.value("status").toString(), statusName);
        // createdAt is written in local time with six fractional digits and no zone suffix.
        QCOMPARE(json.value("created_at").toString(), QStringLiteral("2024-03-05T14:07:00.123000"));
        QCOMPARE(json.value("attempts").toInt(), attempts);
        QCOMPARE(json.value("last_error").isNull(), lastError.isNull());
        QCOMPARE(json.value("last_error").toString(), lastError);
        QCOMPARE(json.value("payload").toObject(), job.payload);

        // Reading the JSON back with the same clock must give an equal job, so nothing is lost in
        // the stored form.
        QCOMPARE(PrintJob::fromJson(json, *f->clock), job);
    }

    void storedFormFallbacks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QDateTime>("createdAt");

        const QDateTime now = kQueueTestNow;
        // Absent fields fall back: an empty id, type label, status pending, 0 attempts and the
        // clock's now as createdAt.
        QTest::newRow("nothing stored") << QByteArray("{}") << QString() << int(PrintJobType::Label)
                                        << int(PrintJobStatus::Pending) << 0 << now;
        // Unknown type and status names fall back to label and pending instead of throwing, unlike
        // the values of the wrong JSON type tested below.
        QTest::newRow("unknown names") << QByteArray(R"({"id":"a","type":"poster","status":"done","attempts":4})")
                                       << "a" << int(PrintJobType::Label) << int(PrintJobStatus::Pending) << 4 << now;
        // JSON null reads like an absent field for id, type, created_at and payload.
        QTest::newRow("nulls") << QByteArray(R"({"id":null,"type":null,"created_at":null,"payload":null})") << QString()
                               << int(PrintJobType::Label) << int(PrintJobStatus::Pending) << 0 << now;
        // A created_at string that does not parse as a date falls back to now, while the type is
        // still read.
        QTest::newRow("unreadable date") << QByteArray(R"({"type":"receipt","created_at":"hier"})") << QString()
                                         << int(PrintJobType::Receipt) << int(PrintJobStatus::Pending) << 0 << now;
        // A time without a zone is read as local: 09:30:15.250999 local becomes 08:30:15.251 UTC,
        // so the clock's zone is an hour ahead of UTC there, and the microseconds round to the
        // nearest millisecond.
        QTest::newRow("local date with microseconds")
            << QByteArray(R"({"status":"failed","created_at":"2024-03-05T09:30:15.250999"})") << QString()
            << int(PrintJobType::Label) << int(PrintJobStatus::Failed) << 0
            << QDateTime(QDate(2024, 3, 5), QTime(8, 30, 15, 251), Qt::UTC); // rounded to milliseconds
        // A time ending in Z is taken as UTC and not shifted.
        QTest::newRow("date with an offset")
            << QByteArray(R"({"status":"printing","created_at":"2024-03-05T09:30:15Z"})") << QString()
            << int(PrintJobType::Label) << int(PrintJobStatus::Printing) << 0
            << QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15), Qt::UTC);
    }
    void storedFormFallbacks()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(int, type);
        QFETCH(int, status);
        QFETCH(int, attempts);
        QFETCH(QDateTime, createdAt);

        const PrintJob job = PrintJob::fromJson(QJsonDocument::fromJson(json).object(), *f->clock);
        QCOMPARE(job.id, id);
        QCOMPARE(int(job.type), type);
        QCOMPARE(int(job.status), status);
        QCOMPARE(job.attempts, attempts);
        // QDateTime equality compares only the instant, so the zone is checked separately: every
        // row, the Z row included, reads back in the clock's local zone.
        QCOMPARE(job.createdAt, createdAt);
        QCOMPARE(job.createdAt.timeZone(), f->clock->localZone());
        // Every row, the null payload included, gives an empty payload object and no error.
        QCOMPARE(job.payload, QJsonObject());
        QVERIFY(!job.lastError);
    }

    void wrongJsonTypeThrows_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Each row puts one field of the wrong JSON type, and each makes fromJson throw
        // JsonFormatException.
        QTest::newRow("number as id") << QByteArray(R"({"id":5})");
        QTest::newRow("text as payload") << QByteArray(R"({"payload":"order"})");
        QTest::newRow("text as attempts") << QByteArray(R"({"attempts":"3"})");
        QTest::newRow("number as last error") << QByteArray(R"({"last_error":4})");
        QTest::newRow("number as type") << QByteArray(R"({"type":1})");
    }
    void wrongJsonTypeThrows()
    {
        QFETCH(QByteArray, json);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QVERIFY_THROWS_EXCEPTION(JsonFormatException, PrintJob::fromJson(object, *f->clock));
    }

    void referenceComesFromThePayloadOrder_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("reference");
        // The reference is read only when order is an object and its reference is a string;
        // otherwise it is a null string.
        QTest::newRow("order with reference") << QByteArray(R"({"order":{"reference":"CMD-0042"}})") << "CMD-0042";
        QTest::newRow("no order") << QByteArray("{}") << QString();
        QTest::newRow("order as text") << QByteArray(R"({"order":"CMD-0042"})") << QString();
        QTest::newRow("reference as number") << QByteArray(R"({"order":{"reference":42}})") << QString();
    }
    void referenceComesFromThePayloadOrder()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, reference);
        PrintJob job;
        job.payload = QJsonDocument::fromJson(payload).object();
        QCOMPARE(job.reference(), reference);
    }

    void copyWithKeepsIdentityAndReplacesTheError_data()
    {
        QTest::addColumn<std::optional<int>>("attempts");
        QTest::addColumn<std::optional<QString>>("lastError");
        QTest::addColumn<bool>("clearError");
        QTest::addColumn<int>("expectedAttempts");
        QTest::addColumn<std::optional<QString>>("expectedError");
        const std::optional<int> noAttempts;
        const std::optional<QString> noError;
        // With only a new status, attempts stay at 2 and the old error is still dropped.
        QTest::newRow("status only drops the old error") << noAttempts << noError << false << 2 << noError;
        QTest::newRow("new attempts and error") << std::optional<int>(3) << std::optional<QString>("Papier absent")
                                                << false << 3 << std::optional<QString>("Papier absent");
        // Setting clearError drops the error even when a new one is passed.
        QTest::newRow("clear error wins")
            << noAttempts << std::optional<QString>("Papier absent") << true << 2 << noError;
    }
    void copyWithKeepsIdentityAndReplacesTheError()
    {
        QFETCH(std::optional<int>, attempts);
        QFETCH(std::optional<QString>, lastError);
        QFETCH(bool, clearError);
        QFETCH(int, expectedAttempts);
        QFETCH(std::optional<QString>, expectedError);

        // The source job is failed with 2 attempts and the unreachable error, so each row shows
        // what copyWith keeps or replaces.
        const PrintJob job = failedJob(f->preparationJob("a", "10.0.0.5"), 2);
        const PrintJob copy = job.copyWith(PrintJobStatus::Pending, attempts, lastError, clearError);
        QCOMPARE(copy.status, PrintJobStatus::Pending);
        QCOMPARE(copy.attempts, expectedAttempts);
        QCOMPARE(copy.lastError, expectedError);
        // In every row, id, type, createdAt and payload come from the source job.
        QCOMPARE(copy.id, job.id);
        QCOMPARE(copy.type, job.type);
        QCOMPARE(copy.createdAt, job.createdAt);
        QCOMPARE(copy.payload, job.payload);
    }

    // Reading and changing the stored list.

    void unreadableStoredQueueReadsAsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        // Text that is not a JSON array, whether unparseable, blank or a single object, reads as
        // an empty queue.
        QTest::newRow("not json") << "not json";
        QTest::newRow("blank") << "   ";
        QTest::newRow("object") << R"({"id":"a"})";
    }
    void unreadableStoredQueueReadsAsEmpty()
    {
        QFETCH(QString, stored);
        f->store.setValue(PrintQueueService::kQueueKey, stored);
        QVERIFY(f->stored().isEmpty());

        // The next change replaces the damaged text.
        const PrintJob job = f->preparationJob("b", "10.0.0.5");
        // Enqueueing then writes a fresh one-job array over the damaged text instead of failing.
        f->enqueue(job);
        QCOMPARE(f->stored(), QList<PrintJob>{job});
    }

    // One damaged job costs only itself: the others are read, and the damaged element stays in
    // the stored text, after the jobs, through every later write.
    void damagedJobIsSetAsideAndTheOthersKept_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("type of the wrong JSON type") << R"({"id":"x","type":3,"status":"pending"})";
        QTest::newRow("status of the wrong JSON type") << R"({"id":"x","type":"receipt","status":["failed"]})";
        QTest::newRow("created_at of the wrong JSON type") << R"({"id":"x","created_at":1709644020})";
        QTest::newRow("attempts of the wrong JSON type") << R"({"id":"x","attempts":"3"})";
        QTest::newRow("payload as text") << R"({"id":"x","payload":"order"})";
        QTest::newRow("number as id") << R"({"id":7})";
        QTest::newRow("element not an object") << R"(1)";
    }
    void damagedJobIsSetAsideAndTheOthersKept()
    {
        QFETCH(QString, damaged);
        const PrintJob a = f->preparationJob("a", "10.0.0.1");
        const PrintJob b = f->preparationJob("b", "10.0.0.2");
        // Wrapping the row in brackets lets even a bare number parse, and the element is taken out
        // of the array as it is.
        const QJsonValue damagedElement = QJsonDocument::fromJson(("[" + damaged + "]").toUtf8()).array().first();
        f->store.setValue(
            PrintQueueService::kQueueKey,
            QString::fromUtf8(QJsonDocument(QJsonArray{a.toJson(), damagedElement, b.toJson()}).toJson()));
        // Reading skips the damaged element and keeps a and b in order.
        QCOMPARE(f->stored(), (QList<PrintJob>{a, b}));

        const PrintJob c = f->preparationJob("c", "10.0.0.3");
        // The new job is appended after b, and the damaged element stays out of what is read.
        f->enqueue(c);
        QCOMPARE(f->stored(), (QList<PrintJob>{a, b, c}));
        f->transport->failHost("10.0.0.2", kServiceUnreachable);
        // a and c print and b fails on the refused host: 2 printed, 1 failed, 1 remaining.
        QCOMPARE(runSync(f->queue().flush()), flushResult(2, 1, 1));
        QCOMPARE(PrintQueueFixture::ids(f->stored()), QStringList{"b"});

        const QJsonArray storedArray =
            QJsonDocument::fromJson(f->store.value(PrintQueueService::kQueueKey)->toUtf8()).array();
        // After the flush the stored array has 2 entries, b and then the damaged element.
        QCOMPARE(storedArray.size(), 2);
        QCOMPARE(storedArray.last(), damagedElement);

        // Clearing stores an empty array, and the damaged element goes with it.
        runSync(f->queue().clear());
        QCOMPARE(f->store.value(PrintQueueService::kQueueKey), std::optional<QString>("[]"));
    }

    void enqueueAllAppendsInOneWrite()
    {
        f->enqueue(f->preparationJob("a", "10.0.0.1"));
        // Counts writes only from here, after a's own enqueue.
        const int writesBefore = f->store.writeCount();
        runSync(f->queue().enqueueAll({f->preparationJob("b", "10.0.0.2"), f->preparationJob("c", "10.0.0.3")}));
        // Two jobs cost a single store write and land after a in the given order.
        QCOMPARE(f->store.writeCount(), writesBefore + 1);
        QCOMPARE(PrintQueueFixture::ids(f->stored()), QStringList({"a", "b", "c"}));
    }

    void enqueueAppendsAtTheEnd()
    {
        f->enqueue(f->preparationJob("a", "10.0.0.1"));
        f->enqueue(f->preparationJob("b", "10.0.0.2"));
        f->enqueue(f->preparationJob("c", "10.0.0.3"));
        const QList<PrintJob> jobs = f->stored();
        QCOMPARE(PrintQueueFixture::ids(jobs), QStringList({"a", "b", "c"}));
        QCOMPARE(jobs.at(1), f->preparationJob("b", "10.0.0.2"));
        QVERIFY(f->transport->deliveries().isEmpty()); // appending prints nothing
    }

    void removeDropsOnlyThatJob()
    {
        f->seed({f->preparationJob("a", "10.0.0.1"), f->preparationJob("b", "10.0.0.2")});
        runSync(f->queue().remove("a"));
        QCOMPARE(PrintQueueFixture::ids(f->stored()), QStringList({"b"}));
        // Removing an id that is not stored leaves the list as it was.
        runSync(f->queue().remove("zzz"));
        QCOMPARE(PrintQueueFixture::ids(f->stored()), QStringList({"b"}));
    }

    void clearStoresAnEmptyList()
    {
        f->seed({f->preparationJob("a", "10.0.0.1"), f->preparationJob("b", "10.0.0.2")});
        runSync(f->queue().clear());
        // The key holds the text [] rather than being removed.
        QCOMPARE(f->store.value(PrintQueueService::kQueueKey), std::optional<QString>("[]"));
        QVERIFY(f->stored().isEmpty());
    }

    void concurrentEnqueuesAreAllKept()
    {
        // Two separate service instances share the fixture's store, and the tasks alternate
        // between them.
        PrintQueueService first = f->queue();
        PrintQueueService second = f->queue();
        std::vector<QCoro::Task<>> running;
        for (int i = 0; i < 5; ++i) {
            PrintQueueService &service = i % 2 == 0 ? first : second;
            // All five tasks are created before any is run to its end, so their read-and-append
            // steps may overlap.
            running.push_back(service.enqueue(f->preparationJob(QString::number(i), "10.0.0.1")));
        }
        for (QCoro::Task<> &task : running)
            runSync(std::move(task));
        // None of the five is lost, and they are stored in the order the tasks were started.
        QCOMPARE(PrintQueueFixture::ids(f->stored()), QStringList({"0", "1", "2", "3", "4"}));
    }

    // Flushing.

    void flushOfAnEmptyQueue()
    {
        // An empty queue gives all-zero counts and sends nothing.
        QCOMPARE(runSync(f->queue().flush()), flushResult(0, 0, 0));
        QVERIFY(f->transport->deliveries().isEmpty());
    }

    void flushPrintsInQueueOrderAndRemovesPrintedJobs()
    {
        f->seed({f->preparationJob("a", "10.0.0.1"), f->preparationJob("b", "10.0.0.2"),
                 f->preparationJob("c", "10.0.0.3")});
        QCOMPARE(runSync(f->queue().flush()), flushResult(3, 0, 0));
        // hosts lists the host of each delivery, so the jobs were sent in stored order.
        QCOMPARE(f->transport->hosts(), QStringList({"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
        QVERIFY(f->stored().isEmpty());
        // The shared in-progress flag is released once the flush returns.
        QVERIFY(!PrintQueueService::flushInProgress());
    }

    // What a process that stops while a job prints leaves in storage: the job reads as
    // printing (attempts kept, error cleared), and the next flush prints it again.
    void jobIsStoredAsPrintingWhileItPrints_data()
    {
        QTest::addColumn<QString>("printedId");
        QTest::addColumn<QString>("printingId");
        QTest::newRow("plain ids") << "done"
                                   << "a";
        // Ids with quotes, backslashes, newlines, brackets and non-ASCII text show that the
        // progress record keeps ids intact.
        QTest::newRow("ids that JSON must escape") << "d\"o\\ne,]}" << QStringLiteral("طاولة \"a\"\n");
    }
    void jobIsStoredAsPrintingWhileItPrints()
    {
        QFETCH(QString, printedId);
        QFETCH(QString, printingId);
        // One printer: its jobs print one after the other.
        f->seed({f->preparationJob(printedId, "10.0.0.2"), failedJob(f->preparationJob(printingId, "10.0.0.2"), 2)});
        std::optional<QString> queueWhilePrinting;
        std::optional<QString> progressWhilePrinting;
        int sends = 0;
        // The callback runs on each send; on the second, while the second job prints, it copies
        // the raw queue and progress texts as a stopped process would leave them.
        f->transport->onSend([this, &queueWhilePrinting, &progressWhilePrinting, &sends](const PrinterAddress &) {
            if (++sends != 2)
                return;
            queueWhilePrinting = f->store.value(PrintQueueService::kQueueKey);
            progressWhilePrinting = f->store.value(PrintQueueService::kProgressKey);
        });
        runSync(f->queue().flush());
        QVERIFY(!f->store.value(PrintQueueService::kProgressKey)); // taken into the list at the end

        // A second fixture given only the captured texts reads them as a restarted process would.
        PrintQueueFixture restarted;
        restarted.store.setValue(PrintQueueService::kQueueKey, *queueWhilePrinting);
        restarted.store.setValue(PrintQueueService::kProgressKey, *progressWhilePrinting);
        // Reading merges the progress record into the list: the first job, already printed, is
        // gone, and the second reads as printing with attempts 2 and no error.
        const QList<PrintJob> left = restarted.stored();
        QCOMPARE(PrintQueueFixture::ids(left), QStringList{printingId}); // the other printed before the stop
        QCOMPARE(left.first().status, PrintJobStatus::Printing);
        QCOMPARE(left.first().attempts, 2);
        QCOMPARE(left.first().lastError, std::nullopt);
        // A job read as printing is printed again by the next flush, and the progress key is gone
        // afterwards.
        QCOMPARE(runSync(restarted.queue().flush()), flushResult(1, 0, 0));
        QCOMPARE(restarted.transport->hosts(), QStringList{"10.0.0.2"});
        QVERIFY(restarted.stored().isEmpty());
        QVERIFY(!restarted.store.value(PrintQueueService::kProgressKey));
    }

    // A printed job costs one small write, not a rewrite of the whole list.
    void printedJobsCostOneSmallWriteEach()
    {
        QList<PrintJob> jobs;
        for (int i = 0; i < 10; ++i)
            jobs.append(f->preparationJob(QString::number(i), "10.0.0.1"));
        f->seed(jobs);
        // Counts only the writes this flush makes.
        const int before = f->store.writeCount();
        QCOMPARE(runSync(f->queue().flush()), flushResult(10, 0, 0));
        // Ten marks, then the list once at the end (the progress key is removed, not written).
        QCOMPARE(f->store.writeCount() - before, 11);
        QVERIFY(f->stored().isEmpty());
    }

    void everyFlushRecordsTheFailureAgain_data()
    {
        QTest::addColumn<int>("flushes");
        QTest::newRow("one flush") << 1;
        QTest::newRow("three flushes") << 3;
    }
    void everyFlushRecordsTheFailureAgain()
    {
        QFETCH(int, flushes);
        f->transport->failHost("10.0.0.9", kServiceUnreachable);
        f->seed({f->preparationJob("a", "10.0.0.1"), f->preparationJob("b", "10.0.0.9"),
                 f->preparationJob("c", "10.0.0.3")});

        // The first flush prints a and c and fails b; each later flush finds only b, fails it
        // again and adds one attempt, so attempts end equal to the number of flushes.
        QCOMPARE(runSync(f->queue().flush()), flushResult(2, 1, 1));
        for (int i = 1; i < flushes; ++i)
            QCOMPARE(runSync(f->queue().flush()), flushResult(0, 1, 1));

        const QList<PrintJob> left = f->stored();
        QCOMPARE(PrintQueueFixture::ids(left), QStringList({"b"}));
        QCOMPARE(left.first().status, PrintJobStatus::Failed);
        QCOMPARE(left.first().attempts, flushes);
        QCOMPARE(left.first().lastError, std::optional<QString>(kServiceUnreachable));
        // The failed job does not hold up the later ones, and is tried by every flush.
        QCOMPARE(f->transport->hosts().mid(0, 3), QStringList({"10.0.0.1", "10.0.0.9", "10.0.0.3"}));
        QCOMPARE(f->transport->hosts().count("10.0.0.9"), flushes);
    }

    // A printer that failed once in a flush is not tried again in it: its later jobs wait,
    // untouched, and every other printer's jobs print in their order.
    void deadPrinterHoldsUpNoOtherPrinter()
    {
        f->transport->failHost("10.0.0.9", kServiceUnreachable);
        const PrintJob deadLater = failedJob(f->preparationJob("d2", "10.0.0.9"), 4);
        // Jobs are interleaved across three printers; d2 is already failed with 4 attempts, and
        // d3's host has spaces around it.
        f->seed({f->preparationJob("a1", "10.0.0.1"), f->preparationJob("d1", "10.0.0.9"),
                 f->preparationJob("b1", "10.0.0.2"), deadLater, f->preparationJob("a2", "10.0.0.1"),
                 f->preparationJob("d3", " 10.0.0.9 "), f->preparationJob("b2", "10.0.0.2")});

        // a1, b1, a2 and b2 print, d1 fails, and d1, d2 and d3 are left: 4 printed, 1 failed, 3
        // remaining.
        QCOMPARE(runSync(f->queue().flush()), flushResult(4, 1, 3));
        QCOMPARE(f->transport->hosts(), QStringList({"10.0.0.1", "10.0.0.9", "10.0.0.2", "10.0.0.1", "10.0.0.2"}));
        const QList<PrintJob> left = f->stored();
        QCOMPARE(PrintQueueFixture::ids(left), QStringList({"d1", "d2", "d3"}));
        QCOMPARE(left.at(0).status, PrintJobStatus::Failed);
        QCOMPARE(left.at(0).attempts, 1);
        QCOMPARE(left.at(1), deadLater); // not tried, so nothing recorded
        // d3 was not tried either, so it stays pending with no attempt counted.
        QCOMPARE(left.at(2).status, PrintJobStatus::Pending);

        // The next flush tries the printer again, from its first job.
        f->transport->healHost("10.0.0.9");
        QCOMPARE(runSync(f->queue().flush()), flushResult(3, 0, 0));
        // The first five hosts come from the earlier flush; now d1, d2 and d3 all go to 10.0.0.9.
        QCOMPARE(f->transport->hosts().mid(5), QStringList({"10.0.0.9", "10.0.0.9", "10.0.0.9"}));
    }

    // A stored count at the top of the range saturates instead of wrapping to a negative one.
    void attemptsSaturate()
    {
        f->transport->failHost("10.0.0.9", kServiceUnreachable);
        // A failed job already at the largest int fails once more.
        f->seed({failedJob(f->preparationJob("a", "10.0.0.9"), std::numeric_limits<int>::max())});
        QCOMPARE(runSync(f->queue().flush()), flushResult(0, 1, 1));
        // Checked twice, once through PrintJob and once as the raw number in the stored text, so
        // neither the read nor the write goes past the maximum.
        QCOMPARE(f->stored().first().attempts, std::numeric_limits<int>::max());
        QCOMPARE(storedJobNamed(f->store, "a").value("attempts").toInteger(), qint64(std::numeric_limits<int>::max()));
    }

    void failedJobPrintsOnceThePrinterAnswers()
    {
        // A job already failed three times is still tried, and printing it removes it like any
        // other.
        f->seed({failedJob(f->preparationJob("a", "10.0.0.1"), 3)});
        QCOMPARE(runSync(f->queue().flush()), flushResult(1, 0, 0));
        QVERIFY(f->stored().isEmpty());
    }

    void failureTextIsRecorded_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<bool>("otherError");
        QTest::addColumn<QString>("lastError");
        // The refused host's message is recorded as it is.
        QTest::newRow("renderer's message") << QByteArray(R"({"reference":"CMD-1"})") << false << kServiceUnreachable;
        // failWith's runtime_error takes over from the host failure, and its what() text is
        // recorded.
        QTest::newRow("other error's description")
            << QByteArray(R"({"reference":"CMD-1"})") << true << "Canal natif absent";
        // An order whose items is a string fails while rendering, before any send, and the
        // recorded text names the field, the expected type and the one found.
        QTest::newRow("unreadable order")
            << QByteArray(R"({"items":"Tajine"})") << false << "items: expected an array, got a string";
    }
    void failureTextIsRecorded()
    {
        QFETCH(QByteArray, order);
        QFETCH(bool, otherError);
        QFETCH(QString, lastError);
        f->transport->failHost("10.0.0.1", kServiceUnreachable);
        if (otherError)
            f->transport->failWith(std::make_exception_ptr(std::runtime_error("Canal natif absent")));
        PrintJob job = f->preparationJob("a", "10.0.0.1");
        // The row's order replaces the one in the preparation job's payload.
        job.payload.insert("order", QJsonDocument::fromJson(order).object());
        f->seed({job});

        QCOMPARE(runSync(f->queue().flush()), flushResult(0, 1, 1));
        QCOMPARE(f->stored().first().lastError, std::optional<QString>(lastError));
    }

    void eachTypeGoesThroughItsRenderer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("extraPayload");
        QTest::addColumn<QByteArrayList>("printed");
        // Each row lists text fragments that must appear in the delivered bytes for that job type.
        QTest::newRow("preparation ticket") << int(PrintJobType::Preparation) << QByteArray("{}")
                                            << QByteArrayList{"Le Port", "Cuisine", "2x Tajine", "CMD-a"};
        QTest::newRow("receipt with its currency and method")
            << int(PrintJobType::Receipt) << QByteArray(R"({"currency":"EUR","payment_method":"card"})")
            << QByteArrayList{"TICKET CAISSE", "Le Port", " EUR", "Paiement : card"};
        // Without a currency in the payload, the receipt shows MAD.
        QTest::newRow("receipt without currency")
            << int(PrintJobType::Receipt) << QByteArray("{}") << QByteArrayList{"TICKET CAISSE", " MAD"};
    }
    void eachTypeGoesThroughItsRenderer()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, extraPayload);
        QFETCH(QByteArrayList, printed);
        PrintJob job = f->preparationJob("a", "10.0.0.7");
        job.type = PrintJobType(type);
        const QJsonObject extra = QJsonDocument::fromJson(extraPayload).object();
        // Row keys are copied into the payload one by one, overwriting any key of the same name.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            job.payload.insert(it.key(), it.value());
        // The printer object decides the address: its host is trimmed of spaces and its port 9101
        // is used, as the delivery checks show.
        job.payload.insert("printer", QJsonObject{{"name", "Cuisine"}, {"host", " 10.0.0.7 "}, {"port", 9101}});
        f->seed({job});

        QCOMPARE(runSync(f->queue().flush()), flushResult(1, 0, 0));
        const FakePrinterTransport::Delivery delivery = f->transport->deliveries().constFirst();
        QCOMPARE(delivery.address.host, QStringLiteral("10.0.0.7"));
        QCOMPARE(delivery.address.port, 9101);
        for (const QByteArray &text : printed)
            QVERIFY2(delivery.bytes.contains(text), text.constData());
    }

    void pausedQueueKeepsItsJobs()
    {
        f->seed({f->preparationJob("a", "10.0.0.1"), f->preparationJob("b", "10.0.0.2")});
        runSync(f->queue().setPaused(true));
        QCOMPARE(f->store.value(PrintQueueService::kPausedKey), std::optional<QString>("1"));

        // A paused flush prints nothing, reports paused and counts every stored job as remaining.
        QCOMPARE(runSync(f->queue().flush()), flushResult(0, 0, 2, true));
        f->enqueue(f->preparationJob("c", "10.0.0.3")); // still appended while paused
        QCOMPARE(runSync(f->queue().flush()), flushResult(0, 0, 3, true));
        QVERIFY(f->transport->deliveries().isEmpty());
        // Jobs keep status pending while paused; none is marked failed or printing.
        for (const PrintJob &job : f->stored())
            QCOMPARE(job.status, PrintJobStatus::Pending);

        // Resuming does not print by itself.
        runSync(f->queue().setPaused(false));
        QCOMPARE(f->store.value(PrintQueueService::kPausedKey), std::optional<QString>("0"));
        QVERIFY(!PrintQueueService::flushInProgress());
        QVERIFY(f->transport->deliveries().isEmpty());
        // Only the explicit flush prints the three jobs.
        QCOMPARE(runSync(f->queue().flush()), flushResult(3, 0, 0));
    }

    void pauseFlagIsReadFromItsText_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("paused");
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("1") << std::optional<QString>("1") << true;
        QTest::newRow("0") << std::optional<QString>("0") << false;
        // Only the exact text 1 means paused; absence, 0 or other text such as true reads as not
        // paused.
        QTest::newRow("other text") << std::optional<QString>("true") << false;
    }
    void pauseFlagIsReadFromItsText()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, paused);
        if (stored)
            f->store.setValue(PrintQueueService::kPausedKey, *stored);
        QCOMPARE(runSync(f->queue().paused()), paused);
    }

    void retryResetsThatJobThenFlushes()
    {
        f->seed({failedJob(f->preparationJob("a", "10.0.0.1"), 2), failedJob(f->preparationJob("b", "10.0.0.2"), 1)});
        runSync(f->queue().setPaused(true)); // keeps the reset visible

        // retry resets a to pending, keeps its 2 attempts and clears its error, then flushes; with
        // the queue paused, that flush reports both jobs remaining.
        QCOMPARE(runSync(f->queue().retry("a")), flushResult(0, 0, 2, true));
        const QList<PrintJob> jobs = f->stored();
        QCOMPARE(jobs.at(0).status, PrintJobStatus::Pending);
        QCOMPARE(jobs.at(0).attempts, 2);
        QVERIFY(!jobs.at(0).lastError);
        // b is left untouched by retrying a.
        QCOMPARE(jobs.at(1), failedJob(f->preparationJob("b", "10.0.0.2"), 1));

        runSync(f->queue().setPaused(false));
        // Once unpaused, retrying b flushes the whole queue, so a, now pending, prints too: 2
        // printed.
        QCOMPARE(runSync(f->queue().retry("b")), flushResult(2, 0, 0));
    }

    void retryOfAnUnknownIdStoresNothingAndStillFlushes()
    {
        f->seed({failedJob(f->preparationJob("a", "10.0.0.1"), 2)});
        f->store.setValue(PrintQueueService::kPausedKey, "1");
        const std::optional<QString> before = f->store.value(PrintQueueService::kQueueKey);

        // An unknown id resets nothing, but the flush still runs, here paused with the one job
        // remaining.
        QCOMPARE(runSync(f->queue().retry("zzz")), flushResult(0, 0, 1, true));
        // The write count stays at zero: an unknown id leads to no rewrite of the queue.
        QCOMPARE(f->store.writeCount(), 0);
        QCOMPARE(f->store.value(PrintQueueService::kQueueKey), before);

        f->store.setValue(PrintQueueService::kPausedKey, "0");
        // Unpaused, the same unknown id still triggers a flush that prints the failed job a.
        QCOMPARE(runSync(f->queue().retry("zzz")), flushResult(1, 0, 0));
    }

    void retryAllResetsEveryJobThenFlushes()
    {
        f->seed({failedJob(f->preparationJob("a", "10.0.0.1"), 2), failedJob(f->preparationJob("b", "10.0.0.2"), 5)});
        f->store.setValue(PrintQueueService::kPausedKey, "1");

        // Every job goes back to pending with its attempts kept and its error cleared.
        QCOMPARE(runSync(f->queue().retryAll()), flushResult(0, 0, 2, true));
        const QList<PrintJob> jobs = f->stored();
        QCOMPARE(jobs.at(0).attempts, 2);
        QCOMPARE(jobs.at(1).attempts, 5);
        for (const PrintJob &job : jobs) {
            QCOMPARE(job.status, PrintJobStatus::Pending);
            QVERIFY(!job.lastError);
        }

        f->store.setValue(PrintQueueService::kPausedKey, "0");
        f->transport->failHost("10.0.0.2", kServiceUnreachable);
        // a prints and b fails again, so b's attempts go from 5 to 6.
        QCOMPARE(runSync(f->queue().retryAll()), flushResult(1, 1, 1));
        QCOMPARE(f->stored().first().attempts, 6);
    }

    // Changes made while a flush runs.

    void jobRemovedDuringTheFlushIsSkipped()
    {
        // One printer's jobs: "b" waits for "a" when it is removed.
        const PrintJob second = f->preparationJob("b", "10.0.0.1");
        f->seed({f->preparationJob("a", "10.0.0.1"), second, f->preparationJob("c", "10.0.0.1")});
        PrintQueueService remover = f->queue();
        std::optional<QCoro::Task<>> removal;
        // On the first send, while a prints, it starts removing b through another service
        // instance, and the flush must then skip b.
        f->transport->onSend([&remover, &removal](const PrinterAddress &) {
            if (!removal)
                removal.emplace(remover.remove("b"));
        });

        // Only a and c print, 2 in all, and the second delivery holds c's reference.
        QCOMPARE(runSync(f->queue().flush()), flushResult(2, 0, 0));
        QVERIFY(removal);
        runSync(std::move(*removal));
        QCOMPARE(f->transport->deliveries().size(), 2);
        QVERIFY(f->transport->deliveries().at(1).bytes.contains("CMD-c"));
        QVERIFY(f->stored().isEmpty());
    }

    // The printers print at the same time: one that takes long holds up no other one, each
    // prints its own jobs in order, and a stop in the middle leaves both printing jobs
    // marked so, to be printed again.
    void printersPrintSideBySide()
    {
        f->seed({f->preparationJob("k1", "10.0.0.1"), f->preparationJob("k2", "10.0.0.1"),
                 f->preparationJob("b1", "10.0.0.2"), f->preparationJob("b2", "10.0.0.2")});
        std::optional<QString> progressWhileBothPrint;
        int kitchenSends = 0;
        // At the bar printer's first send, records the progress text while the kitchen's first job
        // is still printing.
        f->transport->onSend([this, &progressWhileBothPrint, &kitchenSends](const PrinterAddress &address) {
            if (address.host == QLatin1String("10.0.0.1"))
                ++kitchenSends;
            // The bar's first job starts while the kitchen's first one still prints.
            if (address.host == QLatin1String("10.0.0.2") && !progressWhileBothPrint)
                progressWhileBothPrint = f->store.value(PrintQueueService::kProgressKey);
        });
        QCOMPARE(runSync(f->queue().flush()), flushResult(4, 0, 0));

        // Each delivery is identified by the order reference in its bytes, which the fixture
        // builds as CMD- followed by the job id.
        QStringList order;
        for (const auto &delivery : f->transport->deliveries())
            order.append(QString::fromLatin1(delivery.bytes.contains("CMD-k1")       ? "k1"
                                                 : delivery.bytes.contains("CMD-k2") ? "k2"
                                                 : delivery.bytes.contains("CMD-b1") ? "b1"
                                                                                     : "b2"));
        QCOMPARE(order.size(), 4);
        QVERIFY(order.indexOf("k1") < order.indexOf("k2"));
        QVERIFY(order.indexOf("b1") < order.indexOf("b2"));
        // Side by side, not one printer after the other.
        QVERIFY2(order.indexOf("b1") < order.indexOf("k2"), qPrintable(order.join(',')));

        QVERIFY(progressWhileBothPrint);
        // The restarted fixture gets the same four jobs plus the captured progress text, and reads
        // k1 and b1 as printing and k2 as still pending.
        PrintQueueFixture restarted;
        restarted.seed({f->preparationJob("k1", "10.0.0.1"), f->preparationJob("k2", "10.0.0.1"),
                        f->preparationJob("b1", "10.0.0.2"), f->preparationJob("b2", "10.0.0.2")});
        restarted.store.setValue(PrintQueueService::kProgressKey, *progressWhileBothPrint);
        const QList<PrintJob> left = restarted.stored();
        QCOMPARE(PrintQueueFixture::ids(left), QStringList({"k1", "k2", "b1", "b2"}));
        QCOMPARE(left.at(0).status, PrintJobStatus::Printing);
        QCOMPARE(left.at(1).status, PrintJobStatus::Pending);
        QCOMPARE(left.at(2).status, PrintJobStatus::Printing);
    }

    void enqueueDuringAFlushIsNotLost()
    {
        f->seed({f->preparationJob("a", "10.0.0.1")});
        PrintQueueService other = f->queue();
        std::optional<QCoro::Task<>> whilePrinting;
        f->transport->onSend([this, &other, &whilePrinting](const PrinterAddress &address) {
            if (address.host == QLatin1String("10.0.0.1"))
                whilePrinting.emplace(other.enqueue(f->preparationJob("b", "10.0.0.2")));
        });

        PrintQueueService flusher = f->queue();
        // The flush task is created first, and an enqueue of c starts before the flush has run to
        // its end.
        QCoro::Task<PrintFlushResult> flush = flusher.flush();
        QCoro::Task<> whileStarting = other.enqueue(f->preparationJob("c", "10.0.0.3"));
        // Appended jobs are not in this flush's snapshot: they wait for the next one.
        QCOMPARE(runSync(std::move(flush)), flushResult(1, 0, 2));
        // Both enqueue tasks are finished before the list is read.
        runSync(std::move(whileStarting));
        QVERIFY(whilePrinting);
        runSync(std::move(*whilePrinting));

        const QList<PrintJob> left = f->stored();
        // c was appended before b, matching the order the two enqueues reached the store.
        QCOMPARE(PrintQueueFixture::ids(left), QStringList({"c", "b"}));
        for (const PrintJob &job : left)
            QCOMPARE(job.status, PrintJobStatus::Pending);
        QCOMPARE(runSync(f->queue().flush()), flushResult(2, 0, 0));
        // The next flush prints them in stored order: c's host, then b's.
        QCOMPARE(f->transport->hosts(), QStringList({"10.0.0.1", "10.0.0.3", "10.0.0.2"}));
    }

    void secondFlushWhileOneRunsIsBusy()
    {
        f->seed({f->preparationJob("a", "10.0.0.1")});
        PrintQueueService flusher = f->queue();
        QCoro::Task<PrintFlushResult> running = flusher.flush();
        // The in-progress flag is set as soon as the flush task exists, so a second flush comes
        // back busy with zero counts.
        QVERIFY(PrintQueueService::flushInProgress());
        QCOMPARE(runSync(f->queue().flush()), flushResult(0, 0, 0, false, true));
        // The first flush still completes normally with its one job printed.
        QCOMPARE(runSync(std::move(running)), flushResult(1, 0, 0));
        // What was asked for meanwhile gets a flush of its own (here, with nothing left).
        waitForFlushToEnd();
        QCOMPARE(f->transport->hosts(), QStringList({"10.0.0.1"}));
    }

    // Tickets queued while a flush prints, with their flush asked for as the routing does:
    // they print right after it, without anyone asking again, each printer's in order.
    void jobsQueuedDuringAFlushPrintRightAfterIt_data()
    {
        QTest::addColumn<bool>("retryMeanwhile");
        QTest::newRow("new tickets") << false;
        QTest::newRow("a retry from the queue screen") << true;
    }
    void jobsQueuedDuringAFlushPrintRightAfterIt()
    {
        QFETCH(bool, retryMeanwhile);
        f->seed({f->preparationJob("a", "10.0.0.1"), f->preparationJob("b", "10.0.0.2")});
        PrintQueueService other = f->queue();
        std::optional<QCoro::Task<>> whilePrinting;
        std::optional<QCoro::Task<PrintFlushResult>> retry;
        f->transport->onSend([&](const PrinterAddress &address) {
            if (address.host != QLatin1String("10.0.0.1") || whilePrinting)
                return;
            const QList<PrintJob> more{f->preparationJob("c", "10.0.0.1"), f->preparationJob("d", "10.0.0.3")};
            if (retryMeanwhile) {
                // retryAll during the flush is refused as busy, yet the jobs still print in a
                // flush that runs afterwards.
                whilePrinting.emplace(other.enqueueAll(more));
                retry.emplace(other.retryAll());
            } else {
                // As routing does, enqueueAndFlush appends the jobs and asks for a flush while one
                // is already running.
                whilePrinting.emplace(PrintQueueRouting(f->session, f->printers()).enqueueAndFlush(more));
            }
        });

        // The running flush prints only a and b, the jobs that were in its snapshot.
        const PrintFlushResult first = runSync(f->queue().flush());
        QCOMPARE(first.printed, 2);
        QVERIFY(whilePrinting);
        runSync(std::move(*whilePrinting));
        if (retry)
            QVERIFY(runSync(std::move(*retry)).busy);
        waitForFlushToEnd();

        QCOMPARE(f->transport->hosts(), QStringList({"10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.3"}));
        QVERIFY(f->stored().isEmpty());
    }

    void concurrentFlushesPrintEachJobOnce()
    {
        f->seed({f->preparationJob("a", "10.0.0.1"), f->preparationJob("b", "10.0.0.2"),
                 f->preparationJob("c", "10.0.0.3")});
        // Three copies of one service, each starting a flush before any is awaited.
        std::vector<PrintQueueService> services(3, f->queue());
        std::vector<QCoro::Task<PrintFlushResult>> flushes;
        for (PrintQueueService &service : services)
            flushes.push_back(service.flush());

        int printed = 0;
        int busy = 0;
        for (QCoro::Task<PrintFlushResult> &flush : flushes) {
            const PrintFlushResult result = runSync(std::move(flush));
            printed += result.printed;
            busy += result.busy ? 1 : 0;
        }
        // One flush does the work and prints all three jobs, the other two report busy, and no
        // host is sent to twice.
        QCOMPARE(printed, 3);
        QCOMPARE(busy, 2);
        QCOMPARE(f->transport->hosts(), QStringList({"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    }

    void storageFailureEscapesTheFlushAndReleasesIt()
    {
        f->seed({f->preparationJob("a", "10.0.0.1")});
        // Every store write now throws SecureStoreException with this message.
        f->store.failWrites("Trousseau verrouillé.");
        // The exception leaves the flush with its message, and the in-progress flag is released
        // anyway.
        const auto error = runSyncExpecting<SecureStoreException>(f->queue().flush());
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Trousseau verrouillé."));
        QVERIFY(!PrintQueueService::flushInProgress());
        QVERIFY(f->transport->deliveries().isEmpty()); // nothing printed unless marked first
    }

    void startFlushRunsInTheBackground_data()
    {
        QTest::addColumn<bool>("storageFails");
        QTest::newRow("prints") << false;
        QTest::newRow("storage failure is dropped") << true;
    }
    void startFlushRunsInTheBackground()
    {
        QFETCH(bool, storageFails);
        f->seed({f->preparationJob("a", "10.0.0.1")});
        if (storageFails)
            f->store.failWrites("Trousseau verrouillé.");
        // startFlush returns with the flush under way, as the in-progress flag shows.
        f->queue().startFlush();
        QVERIFY(PrintQueueService::flushInProgress());
        waitForFlushToEnd();
        // On success the job is printed and removed; when writes fail, the error does not escape,
        // nothing is sent and the job stays stored.
        QCOMPARE(f->transport->deliveries().size(), storageFails ? 0 : 1);
        QCOMPARE(f->stored().size(), storageFails ? 1 : 0);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestPrintQueueService)
#include "test_print_queue_service.moc"
