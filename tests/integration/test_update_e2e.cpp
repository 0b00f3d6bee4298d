// A whole update through the gate, against the reference backend on 127.0.0.1: the release is
// published, its download is cut and resumed, the banner offers the verified file, a later run
// picks the file up without downloading it again, and the installer is started with the four
// switches (through a recording process runner). A file whose digest does not match the
// published one never reaches the installer.

#include "guarded_test_main.h"
#include "manual_clock.h"
#include "reference_backend.h"
#include "restaurant_seed.h"
#include "update/update_environment.h"
#include "update/update_gate.h"
#include "update/update_installer.h"
#include "update/update_launcher.h"
#include "update/update_service.h"
#include "update_fakes.h"

#include "../unit/ui/manual_interval_timer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Far above what a loaded machine needs for a few hundred kilobytes on loopback.
constexpr int kPatience = 30000;
// 400 * 1024 + 17 is 409617 bytes, so a cut at kCutAt leaves 259617 bytes for the resumed request.
constexpr qint64 kFileSize = 400 * 1024 + 17;
// The backend drops the first transfer after this many bytes. The test then expects the .part file
// to hold exactly 150000 bytes and the retry to send "bytes=150000-".
constexpr qint64 kCutAt = 150000;

// The generator has a fixed seed, so every call yields the same kFileSize bytes and the comparison
// with the downloaded file is reproducible from run to run.
QByteArray releaseContent()
{
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    QRandomGenerator generator(12);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Gives an empty array when the file cannot be opened, so a missing artifact fails the comparison
// with the content rather than stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every slot gets a fresh backend, temporary folder and update stack from init(), and loses them
// in cleanup(). The gate reaches an UpdateService only through the environment's factory, which
// builds each one from setup().
class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReferenceBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_folder;
    QNetworkAccessManager m_network;
    // The same clock instance goes into every service setup and into the environment.
    ManualClock m_clock;
    std::unique_ptr<RecordingProcessRunner> m_runner;
    std::unique_ptr<ScriptedWorkGuard> m_guard;
    std::unique_ptr<UpdateLauncher> m_launcher;
    std::unique_ptr<UpdateEnvironment> m_environment;

    // The download folder is the temporary folder's "updates" subfolder. The installed version
    // 0.3.86+93 sits below the published 0.3.87+94, which is the release the gate is expected to
    // offer.
    [[nodiscard]] UpdateService::Setup setup() const
    {
        UpdateService::Setup setup;
        setup.baseUrl = m_backend->baseUrl();
        setup.downloadDir = m_folder->path() + QStringLiteral("/updates");
        setup.installedVersionText = QStringLiteral("0.3.86+93");
        // setup() is const, but Setup takes a non-const pointer to the network manager.
        setup.network = const_cast<QNetworkAccessManager *>(&m_network);
        setup.clock = &m_clock;
        return setup;
    }
    [[nodiscard]] QString artifactPath() const
    {
        // The service names the file from version 0.3.87 and build 94, joined by "_". The ".part"
        // and ".json" siblings checked below are built from this path.
        return m_folder->path() + QStringLiteral("/updates/tavelo-0.3.87_94.exe");
    }
    // With an empty sha256 no digest item is sent, and the backend records a digest of its own. A
    // given value is published as the digest instead, which is how the mismatch test makes the
    // file disagree with the feed.
    void publish(const QByteArray &content, const QString &sha256 = {})
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("version"), QStringLiteral("0.3.87"));
        query.addQueryItem(QStringLiteral("build_number"), QStringLiteral("94"));
        if (!sha256.isEmpty())
            query.addQueryItem(QStringLiteral("sha256"), sha256);
        m_backend->state().releases().publish(query, content, m_backend->baseUrl());
    }
    // times = 1 arms the cut for one transfer only, so the retry runs uncut.
    void cutNextDownloadAfter(qint64 bytes)
    {
        ReleaseFeed::DownloadFault fault;
        fault.cutAfterBytes = bytes;
        fault.times = 1;
        m_backend->state().releases().setDownloadFault(fault);
    }
    // ranges() gets one entry per file request, holding that request's Range header or an empty
    // value. Its size is therefore the number of downloads attempted.
    [[nodiscard]] qsizetype fileRequests() const { return m_backend->state().releases().ranges().size(); }
    // A gate as the shell makes one, with default settings (automatic downloads, no window).
    [[nodiscard]] std::unique_ptr<UpdateGate> startGate() const
    {
        // Each gate gets its own services through the environment. Two gates in one test therefore
        // share only the backend and the download folder.
        auto gate = std::make_unique<UpdateGate>(*m_environment);
        gate->setSettings(QJsonObject{});
        gate->start();
        return gate;
    }

private slots:
    // listen(0) takes any free port. baseUrl() reports it, and setup() reads it each time a
    // service is made.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_backend = std::make_unique<ReferenceBackend>(RestaurantSeed::fromFile(RestaurantSeed::demoPath()));
        QVERIFY2(m_backend->listen(0), qPrintable(m_backend->errorString()));
        m_runner = std::make_unique<RecordingProcessRunner>();
        m_guard = std::make_unique<ScriptedWorkGuard>();
        m_launcher = std::make_unique<UpdateLauncher>(*m_guard, *m_runner);
        // The factory captures this, so each service uses the m_backend and m_folder current at
        // its creation.
        m_environment = std::make_unique<UpdateEnvironment>([this] { return std::make_unique<UpdateService>(setup()); },
                                                            *m_launcher, m_clock);
        m_environment->setTimerFactory([](QObject *parent) { return new ManualIntervalTimer(parent); });
    }
    void cleanup()
    {
        // The environment refers to the launcher, and the launcher refers to the guard and runner,
        // so each is destroyed before what it refers to. The backend and folder, which services
        // point at, go last.
        m_environment.reset();
        m_launcher.reset();
        m_guard.reset();
        m_runner.reset();
        m_backend.reset();
        m_folder.reset();
    }

    void cutDownloadResumesThenInstalls()
    {
        const QByteArray content = releaseContent();
        publish(content);
        cutNextDownloadAfter(kCutAt);

        const std::unique_ptr<UpdateGate> gate = startGate();
        // The cut surfaces as an error state, not as a held file.
        QTRY_VERIFY_WITH_TIMEOUT(gate->state().error.has_value(), kPatience); // the cut
        QVERIFY(!gate->state().file);
        // The partial file keeps exactly the bytes delivered before the cut.
        QCOMPARE(QFileInfo(artifactPath() + QStringLiteral(".part")).size(), kCutAt);
        QVERIFY(!gate->bannerMessage().isEmpty());

        gate->retry();
        QTRY_VERIFY_WITH_TIMEOUT(gate->state().file.has_value(), kPatience);
        QCOMPARE(*gate->state().file, artifactPath());
        QCOMPARE(readAll(artifactPath()), content);
        // The second request asks only for the rest from byte 150000, so the first part was not
        // fetched again.
        QCOMPARE(m_backend->state().releases().ranges().last(), "bytes=" + QByteArray::number(kCutAt) + '-');
        QCOMPARE(gate->bannerMessage(), QStringLiteral("Version 0.3.87+94 — Installer maintenant"));
        // A finished download leaves a ".json" sidecar beside the artifact. The later run relies
        // on it.
        QVERIFY(QFile::exists(artifactPath() + QStringLiteral(".json")));
        gate->close();

        // A later run offers the finished file at once, without asking for it again.
        const qsizetype requests = fileRequests();
        // A fresh gate with fresh services, sharing only the download folder and the backend with
        // the first.
        const std::unique_ptr<UpdateGate> later = startGate();
        QTRY_VERIFY_WITH_TIMEOUT(later->state().file.has_value() && !later->state().checking, kPatience);
        QCOMPARE(*later->state().file, artifactPath());
        // An unchanged request count shows that the held file was found on disk and not downloaded
        // again.
        QCOMPARE(fileRequests(), requests);

        later->install();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->starts.size(), 1, kPatience);
        // The guard is called once before the runner starts the installer.
        QCOMPARE(m_guard->calls, 1); // the held work was finished first
        QCOMPARE(m_runner->starts.first().program, QFileInfo(artifactPath()).absoluteFilePath());
        QCOMPARE(m_runner->starts.first().arguments, UpdateInstaller::switches());
        QCOMPARE(m_runner->endedWith, QList<int>{0});
    }

    void mismatchNeverReachesTheInstaller()
    {
        const QByteArray content = releaseContent();
        // The SHA-256 of unrelated bytes, so the published digest cannot match the content.
        const QString other =
            QString::fromLatin1(QCryptographicHash::hash("another file", QCryptographicHash::Sha256).toHex());
        publish(content, other);

        const std::unique_ptr<UpdateGate> gate = startGate();
        QTRY_VERIFY_WITH_TIMEOUT(gate->state().error.has_value(), kPatience);
        QCOMPARE(gate->bannerMessage(), QStringLiteral("SHA-256 mismatch"));
        QVERIFY(!gate->state().file);
        // No artifact, partial file or sidecar remains after the mismatch.
        QCOMPARE(QDir(m_folder->path() + QStringLiteral("/updates")).entryList(QDir::Files), QStringList());

        const qsizetype requests = fileRequests();
        // Exactly one more request, and no Range header can be expected, since no .part file
        // survived the first attempt.
        gate->retry(); // the same again: the file is fetched whole, found wrong and deleted
        QTRY_VERIFY_WITH_TIMEOUT(gate->state().error.has_value() && !gate->state().downloading, kPatience);
        QCOMPARE(fileRequests(), requests + 1);
        QCOMPARE(gate->bannerMessage(), QStringLiteral("SHA-256 mismatch"));
        // The gate holds no file, so install() must not reach the runner.
        gate->install(); // nothing held: nothing starts
        QCOMPARE(QDir(m_folder->path() + QStringLiteral("/updates")).entryList(QDir::Files), QStringList());
        QVERIFY(m_runner->starts.isEmpty());
        QVERIFY(m_runner->endedWith.isEmpty());
    }
};

TAVELO_TEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "test_update_e2e.moc"
