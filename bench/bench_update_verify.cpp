// Verifying a downloaded release, side by side with `openssl dgst -sha256` on the same file in
// the same run (rounds alternate which goes first), and Qt's own SHA-256 for comparison. Then a
// whole download of the same file from the reference backend on loopback, hashed while it
// arrives, so the finished download needs no second pass.
// Usage: bench_update_verify [megabytes] [rounds]   (default 100 and 5)
#include "reference_backend.h"
#include "restaurant_seed.h"
#include "run_sync.h"
#include "update/sha256.h"
#include "update/update_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrlQuery>

#include <algorithm>

namespace {

// For an even count this takes the upper middle value and does not average: sorted {1, 2, 3, 4}
// gives 3. Rounds are clamped to at least one and downloads run at least once, so no list reaches
// it empty.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A fixed seed gives the same content on every run. fillRange writes size/4 32-bit words; the size
// is a whole number of MiB, so it is a multiple of 4 and the whole buffer is filled.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Milliseconds of one `openssl dgst -sha256` run, process start included; its digest in `digest`.
double timeOpenssl(const QString &path, QString &digest)
{
    QElapsedTimer timer;
    timer.start();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), path});
    openssl.waitForFinished(-1);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    digest = QString::fromLatin1(openssl.readAllStandardOutput()).section(QLatin1Char(' '), -1).trimmed();
    return elapsed;
}

// The timing includes opening the file. addData(&file) reads the whole device into the hash.
double timeQt(const QString &path, QString &digest)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    digest = QString::fromLatin1(hash.result().toHex());
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // An unreadable argument parses as 0 and is clamped up: megabytes to 1 (at most 2000), rounds
    // to 1 (at most 50).
    const qint64 megabytes = argc > 1 ? std::clamp(QByteArray(argv[1]).toLongLong(), qint64(1), qint64(2000)) : 100;
    const int rounds = argc > 2 ? std::clamp(QByteArray(argv[2]).toInt(), 1, 50) : 5;
    QTextStream out(stdout);

    QTemporaryDir folder;
    // The content stays in memory. It is used to write the file, to compute the expected digest,
    // and later as the published release.
    const QByteArray content = randomBytes(megabytes * 1024 * 1024);
    const QString path = folder.filePath(QStringLiteral("tavelo-release.exe"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    AppRelease release;
    release.version = QStringLiteral("9.9.9");
    release.sha256 = expected;
    QNetworkAccessManager network;
    UpdateService::Setup setup;
    setup.downloadDir = folder.path();
    setup.network = &network;
    UpdateService service(setup);

    QString digest;
    // This untimed run reads the file once before any measurement; its digest is overwritten in
    // the rounds.
    timeOpenssl(path, digest); // warms the page cache
    QList<double> openssl, ours, qt;
    for (int round = 0; round < rounds; ++round) {
        const auto measureOurs = [&] {
            QElapsedTimer timer;
            timer.start();
            // runSync is given 600000 ms, ten minutes, for a single verification.
            const bool verified = runSync(service.verify(path, release), 600000);
            ours.append(double(timer.nsecsElapsed()) / 1e6);
            if (!verified)
                qFatal("verification failed");
        };
        // Even rounds run openssl first and odd rounds run ours first, so neither always follows
        // the other's read of the same file.
        if (round % 2 == 0) {
            openssl.append(timeOpenssl(path, digest));
            measureOurs();
        } else {
            measureOurs();
            openssl.append(timeOpenssl(path, digest));
        }
        // measureOurs never writes digest, so in both orders this compares openssl's digest.
        if (digest != expected)
            qFatal("openssl disagrees");
        qt.append(timeQt(path, digest));
        if (digest != expected)
            qFatal("Qt disagrees");
    }
    // Throughput is MiB divided by milliseconds, times 1000: 100 MiB in 250 ms gives 400 MiB/s.
    const double mb = double(megabytes);
    out << "file: " << megabytes << " MiB, " << rounds << " rounds, hash: " << Sha256::implementationName() << "\n";
    out << QStringLiteral("openssl dgst -sha256   median %1 ms  (%2 MiB/s)\n")
               .arg(median(openssl), 0, 'f', 1)
               .arg(mb / median(openssl) * 1000, 0, 'f', 0);
    out << QStringLiteral("UpdateService::verify  median %1 ms  (%2 MiB/s)  ratio %3\n")
               .arg(median(ours), 0, 'f', 1)
               .arg(mb / median(ours) * 1000, 0, 'f', 0)
               .arg(median(ours) / median(openssl), 0, 'f', 2);
    out << QStringLiteral("QCryptographicHash     median %1 ms  (%2 MiB/s)\n")
               .arg(median(qt), 0, 'f', 1)
               .arg(mb / median(qt) * 1000, 0, 'f', 0);

    // A whole download from the reference backend on loopback, digest computed on the way.
    ReferenceBackend backend(RestaurantSeed::fromFile(RestaurantSeed::demoPath()));
    if (!backend.listen(0))
        qFatal("backend: %s", qPrintable(backend.errorString()));
    QUrlQuery query;
    // The published release is 9.9.10 with the same content; publish returns a feed entry that
    // fromFeed turns into the release to download.
    query.addQueryItem(QStringLiteral("version"), QStringLiteral("9.9.10"));
    const AppRelease published =
        AppRelease::fromFeed(backend.state().releases().publish(query, content, backend.baseUrl()));
    QList<double> downloads;
    // At most three download rounds run, each with its own UpdateService and its own download
    // directory.
    for (int round = 0; round < std::min(rounds, 3); ++round) {
        UpdateService::Setup downloadSetup = setup;
        downloadSetup.downloadDir = folder.filePath(QStringLiteral("downloads-%1").arg(round));
        UpdateService downloader(downloadSetup);
        QElapsedTimer timer;
        timer.start();
        runSync(downloader.download(published, {}), 600000);
        downloads.append(double(timer.nsecsElapsed()) / 1e6);
    }
    out << QStringLiteral("download + verify      median %1 ms  (%2 MiB/s, loopback, file synced to disk)\n")
               .arg(median(downloads), 0, 'f', 1)
               .arg(mb / median(downloads) * 1000, 0, 'f', 0);
    return 0;
}
