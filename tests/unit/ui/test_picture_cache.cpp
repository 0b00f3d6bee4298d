// Product pictures are kept on disk and shown from there first: once downloaded, a picture
// still shows when its server no longer answers, also after a restart.
#include "guarded_test_main.h"
#include "http_recorder_server.h"
#include "ui/picture_cache.h"

#include <QDeadlineTimer>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kWaitMs = 20000;

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    bool fromCache = false;
};

Fetched fetch(QNetworkAccessManager &network, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kWaitMs);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    const QDeadlineTimer deadline(kWaitMs);
    while (!reply->isFinished() && !deadline.hasExpired())
        QTest::qWait(5);
    return Fetched{reply->error(), reply->readAll(),
                   reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()};
}

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

private slots:
    void pictureShowsWithoutItsServer()
    {
        QTemporaryDir cacheDir;
        HttpRecorderServer server;
        const QByteArray picture("\x89PNG\r\n\x1a\n-not-really-a-picture", 29);
        server.setDefaultAnswer(HttpRecorderServer::Answer::text(200, picture, "image/png"));
        const QUrl url(server.baseUrl() + QStringLiteral("/images/cafe.png"));

        PictureCacheFactory factory(cacheDir.path());
        {
            std::unique_ptr<QNetworkAccessManager> network(factory.create(nullptr));
            const Fetched first = fetch(*network, url);
            QCOMPARE(first.error, QNetworkReply::NoError);
            QCOMPARE(first.body, picture);
            QVERIFY(!first.fromCache);
        }
        QCOMPARE(server.requests().size(), 1);
        QNetworkDiskCache probe;
        probe.setCacheDirectory(cacheDir.path());
        QVERIFY(probe.metaData(url).isValid());

        // The server answers no more; a new run of the program (a new access manager on the
        // same folder) still has the picture.
        server.setDefaultAnswer(HttpRecorderServer::Answer::closeAtOnce());
        PictureCacheFactory restarted(cacheDir.path());
        std::unique_ptr<QNetworkAccessManager> network(restarted.create(nullptr));
        const Fetched again = fetch(*network, url);
        QCOMPARE(again.error, QNetworkReply::NoError);
        QCOMPARE(again.body, picture);
        QVERIFY(again.fromCache);
        QCOMPARE(server.requests().size(), 1);

        // A picture never downloaded is still asked for, and fails without its server.
        const Fetched other = fetch(*network, QUrl(server.baseUrl() + QStringLiteral("/images/the.png")));
        QVERIFY(other.error != QNetworkReply::NoError);
        QVERIFY(other.body.isEmpty());
    }
};

TAVELO_TEST_MAIN(TestPictureCache)
#include "test_picture_cache.moc"
