// The update service against the reference backend started in-process on 127.0.0.1: the feed,
// downloads resumed after a cut at several byte offsets, a server that ignores the range, digest
// mismatches, and the download folder's listing with damaged or missing sidecars. Feed answers
// the backend never gives come from a scripted server.

#include "guarded_test_main.h"
#include "http_recorder_server.h"
#include "models/json_format_exception.h"
#include "reference_backend.h"
#include "restaurant_seed.h"
#include "run_sync.h"
#include "update/update_exception.h"
#include "update/update_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <memory>

using namespace std::chrono_literals;

namespace {

// 300 * 1024 + 123 = 307323 bytes. This is larger than 65536, so every cut offset in
// resumesAfterACut falls inside the file.
constexpr qint64 kReleaseFileSize = 300 * 1024 + 123;

// Each test passes its own seed for distinct content. The same seed always gives the same bytes.
QByteArray serviceReleaseContent(quint32 seed, qint64 size = kReleaseFileSize)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// toHex gives lowercase hex, the form compared with expectedDigest().
QString digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// qFatal ends the run on a failed or short write. Later comparisons against a half-written fixture
// would mean nothing.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The exception a task threw, if any.
template <typename T>
std::optional<UpdateException> failureOf(QCoro::Task<T> task)
{
    // Each task gets 30000 ms. An empty optional means the task finished without an
    // UpdateException.
    return runSyncExpecting<UpdateException>(std::move(task), 30000);
}

} // namespace

// Each slot gets a fresh backend on a free port and a fresh temporary folder. Feed and download
// answers the backend cannot produce come from an HttpRecorderServer built inside the slot.
class TestUpdateService : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_folder;
    QNetworkAccessManager m_network;

    // The trailing "/" makes the base usable for both the backend and an HttpRecorderServer.
    // Requests then land under "/api/v1/apps/waiter/windows/", as feedAnswers checks. Unlike the
    // end-to-end test, no clock is set.
    [[nodiscard]] UpdateService::Setup setup(const QString &baseUrl) const
    {
        UpdateService::Setup setup;
        setup.baseUrl = baseUrl + QLatin1Char('/');
        setup.downloadDir = m_folder->path() + QStringLiteral("/updates");
        setup.installedVersionText = QStringLiteral("0.3.86+93");
        setup.network = const_cast<QNetworkAccessManager *>(&m_network);
        return setup;
    }
    [[nodiscard]] std::unique_ptr<UpdateService> service() const
    {
        return std::make_unique<UpdateService>(setup(m_backend->baseUrl()));
    }
    [[nodiscard]] QString downloadDir() const { return m_folder->path() + QStringLiteral("/updates"); }

    // The extra items travel with the version to the backend. Its record is parsed with
    // AppRelease::fromFeed, so tests compare against the same release object the feed would
    // produce.
    AppRelease publish(const QString &version, const QByteArray &content, const QUrlQuery &extra = {})
    {
        QUrlQuery query = extra;
        query.addQueryItem(QStringLiteral("version"), version);
        const QJsonObject record = m_backend->state().releases().publish(query, content, m_backend->baseUrl());
        return AppRelease::fromFeed(record);
    }
    void cutNextDownloadAfter(qint64 bytes)
    {
        ReleaseFeed::DownloadFault fault;
        fault.cutAfterBytes = bytes;
        fault.times = 1;
        m_backend->state().releases().setDownloadFault(fault);
    }
    [[nodiscard]] QList<QByteArray> ranges() const { return m_backend->state().releases().ranges(); }

    // Downloads and returns the reported progress values; fails the test on an exception.
    QList<double> download(UpdateService &service, const AppRelease &release, QString *path = nullptr)
    {
        auto steps = std::make_shared<QList<double>>();
        // An exception thrown by the download propagates out of runSync and fails the calling
        // slot.
        const QString file = runSync(service.download(release, [steps](double value) { steps->append(value); }), 30000);
        if (path)
            *path = file;
        return *steps;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_backend = std::make_unique<ReferenceBackend>(RestaurantSeed::fromFile(RestaurantSeed::demoPath()));
        QVERIFY2(m_backend->listen(0), qPrintable(m_backend->errorString()));
    }
    void cleanup()
    {
        // The backend goes first, then the folder it served nothing from.
        m_backend.reset();
        m_folder.reset();
    }

    // ---- Feed ----

    void feedWithoutReleases()
    {
        const auto updates = service();
        // With nothing published the feed answers 404. check() reports that as no release, not as
        // a failure.
        QVERIFY(!runSync(updates->check())); // 404
        QVERIFY(runSync(updates->history()).isEmpty());
    }

    void newestAndHistory()
    {
        // Publication order differs from version order. check() still returns 0.3.88, and
        // history() lists the releases newest first, ending with 0.3.86+93 though it was published
        // last.
        publish(QStringLiteral("0.3.87+94"), "first");
        publish(QStringLiteral("0.3.88"), "second", QUrlQuery(QStringLiteral("urgent=1&notes=Corrections")));
        publish(QStringLiteral("0.3.86+93"), "older");
        const auto updates = service();
        const std::optional<AppRelease> newest = runSync(updates->check());
        QVERIFY(newest);
        QCOMPARE(newest->displayVersion(), QStringLiteral("0.3.88"));
        QVERIFY(newest->urgent);
        QCOMPARE(newest->notes, QStringLiteral("Corrections"));
        // No sha256 item was sent, so the expected digest is that of the content "second".
        QCOMPARE(newest->expectedDigest(), digestOf("second"));
        // 0.3.88 is newer than the installed 0.3.86+93.
        QVERIFY(UpdateService::isNewer(*newest, updates->currentVersion()));

        QStringList versions;
        for (const AppRelease &release : runSync(updates->history()))
            versions.append(release.displayVersion());
        QCOMPARE(versions, (QStringList{"0.3.88", "0.3.87+94", "0.3.86+93"}));
    }

    // Bodies that are not a release object (an array, a non-string or missing version, a bare JSON
    // string, empty, 404) give no release. A 500, a wrongly typed known field, an unparsable
    // version, a short digest and a file: URL make check() throw.
    void feedAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "none", "failure" or the display version
        // displayVersion() joins version and build with "+": "0.3.87" and 94 give "0.3.87+94".
        QTest::newRow("release") << 200 << QByteArray(R"({"version": "0.3.87", "build_number": 94})") << "0.3.87+94";
        QTest::newRow("array") << 200 << QByteArray(R"([{"version": "0.3.87"}])") << "none";
        QTest::newRow("number version") << 200 << QByteArray(R"({"version": 3})") << "none";
        QTest::newRow("no version") << 200 << QByteArray(R"({"build_number": 94})") << "none";
        QTest::newRow("text") << 200 << QByteArray("\"0.3.87\"") << "none";
        QTest::newRow("empty") << 200 << QByteArray() << "none";
        QTest::newRow("not found") << 404 << QByteArray(R"({"message": "Aucune version"})") << "none";
        QTest::newRow("server error") << 500 << QByteArray("<html>oops</html>") << "failure";
        QTest::newRow("mistyped field") << 200 << QByteArray(R"({"version": "1.0", "urgent": "yes"})") << "failure";
        QTest::newRow("not a version") << 200 << QByteArray(R"({"version": "nightly"})") << "failure";
        QTest::newRow("short digest") << 200 << QByteArray(R"({"version": "1.0", "sha256": "abcd"})") << "failure";
        QTest::newRow("file url") << 200 << QByteArray("{\"version\": \"1.0\", \"url\": \"file:///tmp/x.exe\"}")
                                  << "failure";
    }
    void feedAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        HttpRecorderServer server;
        server.setDefaultAnswer(HttpRecorderServer::Answer::json(status, body));
        UpdateService updates(setup(server.baseUrl()));
        std::optional<AppRelease> release;
        bool failed = false;
        // Any std::exception counts as failure here, whatever its type.
        try {
            release = runSync(updates.check());
        } catch (const std::exception &) {
            failed = true;
        }
        QCOMPARE(failed, outcome == QLatin1String("failure"));
        // A failure must leave no release. Otherwise the display version, or "none" for an empty
        // answer, must equal the expected outcome.
        QCOMPARE(release ? release->displayVersion() : QStringLiteral("none"),
                 failed ? QStringLiteral("none") : outcome);

        // The feed is asked afresh each time, without any credential.
        const HttpRecorderServer::Request &request = server.lastRequest();
        QCOMPARE(request.path, QStringLiteral("/api/v1/apps/waiter/windows/update"));
        // value_or turns an absent header into an empty value, which then fails the "no-cache"
        // comparison.
        QCOMPARE(request.header("Cache-Control").value_or(QByteArray()), QByteArray("no-cache"));
        QVERIFY(!request.header("Authorization"));
    }

    void historyAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // versions joined by ",", or "failure"
        // The non-object element 7 is skipped, not rejected, so the result is "2.0,1.0".
        QTest::newRow("releases") << QByteArray(R"({"releases": [{"version": "2.0"}, 7, {"version": "1.0"}]})")
                                  << "2.0,1.0";
        // A null list, an absent key and an array body all give an empty history without failing.
        QTest::newRow("null") << QByteArray(R"({"releases": null})") << "";
        QTest::newRow("absent") << QByteArray(R"({})") << "";
        QTest::newRow("array body") << QByteArray(R"([{"version": "2.0"}])") << "";
        // A list that is not an array, or an element with a wrongly typed field, makes history()
        // throw.
        QTest::newRow("not an array") << QByteArray(R"({"releases": {"version": "2.0"}})") << "failure";
        QTest::newRow("bad element") << QByteArray(R"({"releases": [{"version": "2.0", "size": "big"}]})") << "failure";
    }
    void historyAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        HttpRecorderServer server;
        server.setDefaultAnswer(HttpRecorderServer::Answer::json(200, body));
        UpdateService updates(setup(server.baseUrl()));
        QString result;
        try {
            QStringList versions;
            for (const AppRelease &release : runSync(updates.history()))
                versions.append(release.version);
            result = versions.join(QLatin1Char(','));
        } catch (const std::exception &) {
            result = QStringLiteral("failure");
        }
        QCOMPARE(result, outcome);
        QCOMPARE(server.lastRequest().path, QStringLiteral("/api/v1/apps/waiter/windows/releases"));
    }

    void unreachableFeedFails()
    {
        // unusedPort() names a port nothing listens on, so the request cannot connect and check()
        // must throw.
        UpdateService::Setup unreachable =
            setup(QStringLiteral("http://127.0.0.1:%1").arg(HttpRecorderServer::unusedPort()));
        UpdateService updates(unreachable);
        QVERIFY(failureOf(updates.check()));
    }

    // ---- Downloads ----

    void downloadsVerifiesAndRecords()
    {
        const QByteArray content = serviceReleaseContent(1);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        const auto updates = service();
        QString path;
        // A plain download with no cut, checked for path, content, progress and sidecar.
        const QList<double> progress = download(*updates, release, &path);
        QCOMPARE(path, downloadDir() + QStringLiteral("/tavelo-0.3.87_94.exe"));
        QCOMPARE(fileBytes(path), content);
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        // Progress ends at exactly 1.0 and never goes down.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        // One request with no Range header: the file was fetched whole.
        QCOMPARE(ranges(), (QList<QByteArray>{""}));

        const QJsonObject sidecar = QJsonDocument::fromJson(fileBytes(path + QStringLiteral(".json"))).object();
        // QJsonObject::keys() is sorted, so this checks that exactly these three keys exist.
        QCOMPARE(sidecar.keys(), (QStringList{"downloaded_at", "release", "size"}));
        QCOMPARE(sidecar.value("size").toInteger(), kReleaseFileSize);
        // The release stored in the sidecar reads back equal to the published one.
        QCOMPARE(AppRelease::fromJson(sidecar.value("release").toObject()), release);
        QVERIFY(QDateTime::fromString(sidecar.value("downloaded_at").toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(runSync(updates->verify(path, release)));

        // A finished, matching file is not fetched again.
        QCOMPARE(download(*updates, release), (QList<double>{1.0}));
        QCOMPARE(ranges().size(), 1);
    }

    // A transfer cut after any number of bytes resumes from what the partial file holds and
    // ends with the published file.
    void resumesAfterACut_data()
    {
        // 0 leaves an empty .part, and 1 leaves a single byte. 65535 and 65536 lie on either side
        // of 64 KiB. kReleaseFileSize - 1 leaves one byte to fetch.
        QTest::addColumn<qint64>("cut");
        QTest::newRow("no byte") << qint64(0);
        QTest::newRow("1 byte") << qint64(1);
        QTest::newRow("below a chunk") << qint64(65535);
        QTest::newRow("a chunk") << qint64(65536);
        QTest::newRow("middle") << qint64(150001);
        QTest::newRow("all but one") << kReleaseFileSize - 1;
    }
    void resumesAfterACut()
    {
        QFETCH(qint64, cut);
        const QByteArray content = serviceReleaseContent(2);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        const auto updates = service();
        const QString artifact = updates->artifactFile(release);
        const QString partial = artifact + QStringLiteral(".part");

        cutNextDownloadAfter(cut);
        // An empty progress callback is accepted. The cut makes download() throw, leaving only the
        // partial file.
        QVERIFY(failureOf(updates->download(release, {})));
        QVERIFY(!QFile::exists(artifact));
        QCOMPARE(QFileInfo(partial).size(), cut);
        // The partial file is exactly the prefix of the content delivered before the cut.
        QCOMPARE(fileBytes(partial), content.left(cut));

        QString path;
        download(*updates, release, &path);
        QCOMPARE(path, artifact);
        QCOMPARE(fileBytes(path), content);
        // A cut at 0 makes the retry send no Range header (an empty entry). A cut at 65536 makes
        // it send "bytes=65536-".
        QCOMPARE(ranges().last(), cut > 0 ? "bytes=" + QByteArray::number(cut) + '-' : QByteArray());
        QVERIFY(!QFile::exists(partial));
        QVERIFY(runSync(updates->verify(path, release)));
    }

    // 200 instead of 206: the partial file is written again from the start.
    void serverIgnoringTheRangeRestartsCleanly()
    {
        const QByteArray content = serviceReleaseContent(3);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        const auto updates = service();
        // The first attempt leaves 100000 bytes in the .part file.
        cutNextDownloadAfter(100000);
        QVERIFY(failureOf(updates->download(release, {})));

        ReleaseFeed::DownloadFault ignoreRange;
        ignoreRange.ignoreRange = true;
        ignoreRange.times = 1;
        m_backend->state().releases().setDownloadFault(ignoreRange);
        QString path;
        download(*updates, release, &path);
        QCOMPARE(ranges().last(), QByteArray("bytes=100000-"));
        // The retry asked for "bytes=100000-" but got the whole file with 200. Appending would
        // have produced 407323 bytes, so equality shows the partial file was rewritten from the
        // start.
        QCOMPARE(fileBytes(path), content); // not the first part twice
    }

    void digestMismatchDeletesTheFile()
    {
        const QByteArray content = serviceReleaseContent(4);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content,
                                           QUrlQuery(QStringLiteral("sha256=") + digestOf("something else")));
        const auto updates = service();
        const std::optional<UpdateException> failure = failureOf(updates->download(release, {}));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("SHA-256 mismatch"));
        // Artifact, partial file and sidecar are all gone, and the folder listing finds nothing.
        QCOMPARE(QDir(downloadDir()).entryList(QDir::Files), QStringList());
        QVERIFY(runSync(updates->downloadedArtifacts()).isEmpty());
    }

    // A partial file damaged on disk is caught after the resume, and the next attempt starts over.
    void damagedPartialFileIsCaughtAndDropped()
    {
        const QByteArray content = serviceReleaseContent(5);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        const auto updates = service();
        const QString partial = updates->artifactFile(release) + QStringLiteral(".part");
        cutNextDownloadAfter(200000);
        QVERIFY(failureOf(updates->download(release, {})));
        QByteArray damaged = fileBytes(partial);
        // Byte 1234 lies within the 200000 bytes kept in the .part file. The resume fetches only
        // the rest, so only the final digest can catch the flip.
        damaged[1234] = char(damaged[1234] ^ 0x5a);
        writeAll(partial, damaged);

        const std::optional<UpdateException> failure = failureOf(updates->download(release, {}));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("SHA-256 mismatch"));
        // The rejected download removes the partial file too. Nothing damaged is left to resume
        // from.
        QVERIFY(!QFile::exists(partial));
        QString path;
        download(*updates, release, &path);
        QCOMPARE(fileBytes(path), content);
        // The last request had no Range header: the third attempt started over from byte zero.
        QCOMPARE(ranges().last(), QByteArray());
    }

    void partialFileAgainstTheDeclaredSize_data()
    {
        QTest::addColumn<qint64>("partialSize");
        QTest::addColumn<QList<QByteArray>>("requests");
        // A .part of exactly the declared size needs no request at all. One 10 bytes longer is
        // discarded and fetched whole.
        QTest::newRow("exactly the size: no request") << kReleaseFileSize << QList<QByteArray>{};
        QTest::newRow("longer: from the start") << kReleaseFileSize + 10 << QList<QByteArray>{""};
    }
    void partialFileAgainstTheDeclaredSize()
    {
        QFETCH(qint64, partialSize);
        QFETCH(QList<QByteArray>, requests);
        const QByteArray content = serviceReleaseContent(6);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        const auto updates = service();
        QDir().mkpath(downloadDir());
        // For kReleaseFileSize this is exactly the content. For kReleaseFileSize + 10 it is the
        // content followed by ten 'x' bytes.
        writeAll(updates->artifactFile(release) + QStringLiteral(".part"),
                 (content + QByteArray(10, 'x')).left(partialSize));
        QString path;
        download(*updates, release, &path);
        QCOMPARE(ranges(), requests);
        QCOMPARE(fileBytes(path), content);
        QVERIFY(QFile::exists(path + QStringLiteral(".json")));
    }

    // Without a declared size a complete partial file is asked past its end: 416 deletes it and
    // the next attempt starts over.
    void rangePastTheEndDeletesThePartialFile()
    {
        const QByteArray content = serviceReleaseContent(7);
        AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        // Size 0 leaves no declared size, so a complete .part cannot be recognised. The resume
        // asks for "bytes=307323-", past the end, and the backend answers 416.
        release.size = 0;
        const auto updates = service();
        QDir().mkpath(downloadDir());
        const QString partial = updates->artifactFile(release) + QStringLiteral(".part");
        writeAll(partial, content);
        const std::optional<UpdateException> failure = failureOf(updates->download(release, {}));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), 416);
        QVERIFY(!QFile::exists(partial));
        QString path;
        // After the 416 removed the .part, the next attempt downloads the whole file again.
        download(*updates, release, &path);
        QCOMPARE(fileBytes(path), content);
    }

    void finishedFileThatNoLongerMatchesIsFetchedAgain()
    {
        const QByteArray content = serviceReleaseContent(8);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        const auto updates = service();
        QString path;
        download(*updates, release, &path);
        // Overwriting the finished file breaks its digest. The next download() refetches it, which
        // makes two requests in all.
        writeAll(path, "tampered");
        QVERIFY(!runSync(updates->verify(path, release)));
        download(*updates, release);
        QCOMPARE(fileBytes(path), content);
        QCOMPARE(ranges().size(), 2);
    }

    void releaseWithoutDigestIsStoredAsIs()
    {
        const QByteArray content = serviceReleaseContent(9, 5000);
        AppRelease release = publish(QStringLiteral("0.3.87"), content);
        // With the digest cleared, verify() accepts any existing file, even rewritten content, and
        // rejects only a missing path.
        release.sha256.clear();
        const auto updates = service();
        QString path;
        download(*updates, release, &path);
        QCOMPARE(fileBytes(path), content);
        QVERIFY(QFile::exists(path + QStringLiteral(".json")));
        writeAll(path, "anything");
        QVERIFY(runSync(updates->verify(path, release)));
        QVERIFY(!runSync(updates->verify(path + QStringLiteral("x"), release)));
    }

    void addressesThatAreNotHttpAreNeverFetched_data()
    {
        QTest::addColumn<QString>("url");
        // None of these addresses is http or https, and the empty row has no scheme at all.
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("qrc") << "qrc:/Tavelo/Main.qml";
        QTest::newRow("data") << "data:application/octet-stream;base64,AAAA";
        QTest::newRow("empty") << "";
    }
    void addressesThatAreNotHttpAreNeverFetched()
    {
        QFETCH(QString, url);
        AppRelease release;
        // Only version and url are set, so the URL check alone decides the outcome.
        release.version = QStringLiteral("9.9.9");
        release.url = url;
        const auto updates = service();
        const std::optional<UpdateException> failure = failureOf(updates->download(release, {}));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Invalid download URL"));
        // No file is created in the download folder before the URL is rejected.
        QCOMPARE(QDir(downloadDir()).entryList(QDir::Files), QStringList());
    }

    void emptyAnswerFails()
    {
        HttpRecorderServer server;
        // Every request gets a 200 answer with an empty body.
        server.setDefaultAnswer(HttpRecorderServer::Answer::text(200, QByteArray(), "application/octet-stream"));
        UpdateService updates(setup(server.baseUrl()));
        AppRelease release;
        release.version = QStringLiteral("1.0");
        release.url = server.baseUrl() + QStringLiteral("/file.exe");
        const std::optional<UpdateException> failure = failureOf(updates.download(release, {}));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Empty update response"));
        // No artifact is left from the empty answer.
        QVERIFY(!QFile::exists(updates.artifactFile(release)));
    }

    // The admin endpoint switches the download fault as the tests above do in-process.
    void adminSwitchesTheDownloadFault()
    {
        const QByteArray content = serviceReleaseContent(10);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        // The JSON body carries the same settings as DownloadFault: a cut after 4096 bytes, for
        // one transfer.
        QNetworkRequest request(QUrl(m_backend->baseUrl() + QStringLiteral("/admin/releases/fault")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const std::unique_ptr<QNetworkReply> reply(m_network.put(request, R"({"cut_after_bytes": 4096, "times": 1})"));
        // The reply pointer is passed as the coroutine's parameter, and runSync waits until the
        // PUT has finished.
        runSync([](QNetworkReply *pending) -> QCoro::Task<> { co_await pending; }(reply.get()));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

        const auto updates = service();
        QVERIFY(failureOf(updates->download(release, {})));
        // The cut set over HTTP behaves like the in-process one: the .part file holds 4096 bytes
        // and the retry sends "bytes=4096-".
        QCOMPARE(QFileInfo(updates->artifactFile(release) + QStringLiteral(".part")).size(), qint64(4096));
        download(*updates, release);
        QCOMPARE(ranges().last(), QByteArray("bytes=4096-"));
    }

    // ---- The download folder ----

    void listsSidecarsAndInferredFiles()
    {
        const QByteArray content = serviceReleaseContent(11, 2000);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content, QUrlQuery(QStringLiteral("notes=N")));
        const auto updates = service();
        QString path;
        download(*updates, release, &path);
        const QString folder = downloadDir();
        // Only names carrying a version after the "tavelo-" prefix and ending in .exe or .tar.gz
        // are listed. "tavelo-.exe", "other.exe", the ".part" file, "tavelo-setup.exe" and
        // "tavelo-3.0.0.zip" are left out.
        for (const QString &name : {QStringLiteral("tavelo-1.0.0.exe"), QStringLiteral("tavelo-update-2.0.0.exe"),
                                    QStringLiteral("tavelo-1.5.tar.gz"), QStringLiteral("tavelo-.exe"),
                                    QStringLiteral("other.exe"), QStringLiteral("tavelo-1.0.0.exe.part"),
                                    QStringLiteral("tavelo-setup.exe"), QStringLiteral("tavelo-3.0.0.zip")})
            writeAll(folder + QLatin1Char('/') + name, "x");
        QDir(folder).mkdir(QStringLiteral("tavelo-4.0.0.exe")); // a folder is no file
        // What a crash left of a sidecar's durable write.
        const QString leftover = folder + QStringLiteral("/.tavelo-1.0.0.exe.json.tmp-00ab");
        // A truncated temporary sidecar. The listing deletes it instead of reading it.
        writeAll(leftover, "{\"rel");

        QStringList listed;
        for (const DownloadedArtifact &artifact : runSync(updates->downloadedArtifacts()))
            listed.append(artifact.release.displayVersion() + QLatin1Char('@') + QFileInfo(artifact.path).fileName());
        // The listing is ordered newest version first: 2.0.0, 1.5, 1.0.0, then the downloaded
        // 0.3.87+94.
        QCOMPARE(listed,
                 (QStringList{"2.0.0@tavelo-update-2.0.0.exe", "1.5@tavelo-1.5.tar.gz", "1.0.0@tavelo-1.0.0.exe",
                              "0.3.87+94@tavelo-0.3.87_94.exe"}));
        QVERIFY(!QFile::exists(leftover));

        const QList<DownloadedArtifact> artifacts = runSync(updates->downloadedArtifacts());
        const DownloadedArtifact &downloaded = artifacts.last();
        QCOMPARE(downloaded.release, release);
        QCOMPARE(downloaded.size, qint64(content.size()));
        // Entries inferred from a file name get the application "waiter", no digest and size 0. A
        // sidecar entry keeps its full release and real size.
        const DownloadedArtifact &inferred = artifacts.first();
        QCOMPARE(inferred.release.application, QStringLiteral("waiter"));
        QVERIFY(inferred.release.sha256.isEmpty());
        QCOMPARE(inferred.size, qint64(0));
    }

    void damagedOrMissingRecords_data()
    {
        QTest::addColumn<QByteArray>("sidecar"); // "-" for none
        QTest::addColumn<bool>("artifactPresent");
        QTest::addColumn<QString>("listed");
        // Only a sound sidecar next to an existing artifact is listed from its record. A damaged,
        // wrongly typed, unsafe or array sidecar hides the file altogether, as does a missing
        // artifact.
        QTest::newRow("sound") << QByteArray(R"({"release": {"version": "0.3.87", "build_number": 94}, "size": 1})")
                               << true << "0.3.87+94";
        QTest::newRow("not JSON") << QByteArray("{release") << true << "";
        QTest::newRow("release not an object") << QByteArray(R"({"release": "0.3.87"})") << true << "";
        QTest::newRow("mistyped release")
            << QByteArray(R"({"release": {"version": "0.3.87", "urgent": 1}})") << true << "";
        QTest::newRow("unsafe url") << QByteArray("{\"release\": {\"version\": \"0.3.87\", \"url\": \"file:///x\"}}")
                                    << true << "";
        QTest::newRow("array") << QByteArray("[]") << true << "";
        QTest::newRow("artifact missing") << QByteArray(R"({"release": {"version": "0.3.87"}})") << false << "";
        // Without a sidecar the version comes from the file name. It keeps "_" and reads
        // "0.3.87_94", not "0.3.87+94".
        QTest::newRow("no sidecar: inferred") << QByteArray("-") << true << "0.3.87_94";
    }
    void damagedOrMissingRecords()
    {
        QFETCH(QByteArray, sidecar);
        QFETCH(bool, artifactPresent);
        QFETCH(QString, listed);
        const QString folder = downloadDir();
        QDir().mkpath(folder);
        const QString artifact = folder + QStringLiteral("/tavelo-0.3.87_94.exe");
        if (artifactPresent)
            writeAll(artifact, "x");
        if (sidecar != "-")
            writeAll(artifact + QStringLiteral(".json"), sidecar);
        QStringList versions;
        for (const DownloadedArtifact &found : runSync(service()->downloadedArtifacts()))
            versions.append(found.release.displayVersion());
        QCOMPARE(versions.join(QLatin1Char(',')), listed);
    }

    void noFolderListsNothing()
    {
        QVERIFY(runSync(service()->downloadedArtifacts()).isEmpty());
        // Listing a folder that does not exist creates nothing.
        QVERIFY(!QFileInfo::exists(downloadDir()));
    }

    void deletesFileSidecarAndPartial()
    {
        const QString folder = downloadDir();
        QDir().mkpath(folder);
        const QString artifact = folder + QStringLiteral("/tavelo-1.0.0.exe");
        for (const QString &suffix : {QString(), QStringLiteral(".json"), QStringLiteral(".part")})
            writeAll(artifact + suffix, "x");
        const QString outside = m_folder->path() + QStringLiteral("/tavelo-1.0.0.exe");
        writeAll(outside, "keep");
        const auto updates = service();
        // Deleting one artifact removes its sidecar and partial file as well, emptying the folder.
        runSync(updates->deleteArtifact(DownloadedArtifact{AppRelease(), artifact, 0}));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        // Only files of the download folder are ever deleted.
        runSync(updates->deleteArtifact(DownloadedArtifact{AppRelease(), outside, 0}));
        runSync(updates->deleteArtifact(
            DownloadedArtifact{AppRelease(), folder + QStringLiteral("/../tavelo-1.0.0.exe"), 0}));
        QVERIFY(QFile::exists(outside));
    }

    void completeDownloadByNameAndSize()
    {
        AppRelease release;
        release.version = QStringLiteral("1.0");
        release.url = QStringLiteral("https://cdn.test/a.exe");
        release.size = 3;
        const auto updates = service();
        // Nothing is on disk yet. The https URL is never fetched by existingArtifact().
        QVERIFY(!runSync(updates->existingArtifact(release)));
        QDir().mkpath(downloadDir());
        writeAll(updates->artifactFile(release), "ab");
        // Two bytes against a declared size of 3 do not count as complete. Three do, and with size
        // 0 any existing file counts.
        QVERIFY(!runSync(updates->existingArtifact(release)));
        writeAll(updates->artifactFile(release), "abc");
        QCOMPARE(runSync(updates->existingArtifact(release)), updates->artifactFile(release));
        release.size = 0;
        QCOMPARE(runSync(updates->existingArtifact(release)), updates->artifactFile(release));
    }

    // Two downloads of one release at once share nothing half-written: the second waits and
    // then finds the finished file.
    void concurrentDownloadsOfOneRelease()
    {
        const QByteArray content = serviceReleaseContent(12);
        const AppRelease release = publish(QStringLiteral("0.3.87+94"), content);
        const auto first = service();
        const auto second = service();
        // Both tasks exist before either is awaited, so the two downloads of one release overlap.
        auto both = [](UpdateService *a, UpdateService *b, AppRelease wanted) -> QCoro::Task<QStringList> {
            QCoro::Task<QString> one = a->download(wanted, {});
            QCoro::Task<QString> two = b->download(wanted, {});
            const QString x = co_await std::move(one);
            const QString y = co_await std::move(two);
            co_return QStringList{x, y};
        };
        const QStringList paths = runSync(both(first.get(), second.get(), release), 30000);
        QCOMPARE(paths.at(0), paths.at(1));
        QCOMPARE(fileBytes(paths.at(0)), content);
        // Only one file request reached the backend, so the second download used the finished
        // file.
        QCOMPARE(ranges().size(), 1);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestUpdateService)
#include "test_update_service.moc"
