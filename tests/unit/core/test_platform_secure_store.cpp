/*
 * Checks that the platform secure store probes its keychain once however many first operations
 * overlap, switches to a fallback store when that probe fails, and reports the switch exactly once
 * without the stored values. PlatformFixture builds the store around a FakeKeychain whose reads
 * yield to the event loop, and counts fallback creations and collects announcement lines.
 * writeThenRead writes a value, reads it back and records the result in a shared list.
 * initTestCase removes the session bus variables and points HOME and the XDG folders into a
 * temporary directory, so the real keychain fails and the file fallback is created there.
 */
#include "guarded_test_main.h"
#include "core/platform_secure_store.h"

#include "core/keychain_secure_store.h"
#include "core/memory_secure_store.h"

#include "coroutine_helpers.h"
#include "file_mode.h"
#include "run_sync.h"
#include "stderr_capture.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A keychain stand-in that answers after an event loop turn, or fails like a missing service.
class FakeKeychain : public MemorySecureStore
{
public:
    // With no failure text every read answers from memory; with a message every read throws
    // SecureStoreException carrying that message, after one yield.
    explicit FakeKeychain(std::optional<QString> failure) : m_failure(std::move(failure)) { }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Counted before the yield and before any throw, so probes that fail still show up in
        // reads.
        ++reads;
        // While this read is pending, other coroutines get to start their own first operations,
        // which is what would expose a second probe.
        co_await yieldToEventLoop();
        if (m_failure)
            throw SecureStoreException(*m_failure);
        // Answers from the entries held by the MemorySecureStore base.
        co_return value(key);
    }

    int reads = 0;

private:
    std::optional<QString> m_failure;
};

struct PlatformFixture
{
    // keychain and fallback are raw pointers into objects that store owns, so they stay valid only
    // while store lives; fallback stays null until the factory runs.
    explicit PlatformFixture(std::optional<QString> keychainFailure)
    {
        auto keychainStore = std::make_unique<FakeKeychain>(std::move(keychainFailure));
        keychain = keychainStore.get();
        store = std::make_unique<PlatformSecureStore>(
            std::move(keychainStore),
            [this] {
                ++fallbacksMade;
                auto made = std::make_unique<MemorySecureStore>();
                fallback = made.get();
                return made;
            },
            [this](const QString &line) { announcements.append(line); });
    }

    FakeKeychain *keychain = nullptr;
    MemorySecureStore *fallback = nullptr;
    int fallbacksMade = 0;
    QStringList announcements;
    std::unique_ptr<PlatformSecureStore> store;
};

// Started several times on one store, these give the platform store overlapping first operations;
// a missing value is recorded as an empty string.
QCoro::Task<> writeThenRead(SecureStore *store, QString key, QString value, QStringList *seen)
{
    co_await store->write(key, value);
    seen->append((co_await store->read(key)).value_or(QString()));
}

} // namespace

class TestPlatformSecureStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // No session bus for this process, and nowhere to find one by default either.
        QVERIFY(m_home.isValid());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        // HOME and the XDG folders point inside the temporary directory so that QStandardPaths
        // locations used later resolve there.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.filePath(QStringLiteral("runtime"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }

    void concurrentFirstOperationsProbeOnce_data()
    {
        QTest::addColumn<bool>("keychainWorks");
        QTest::newRow("keychain answers") << true;
        QTest::newRow("keychain missing") << false;
    }

    void concurrentFirstOperationsProbeOnce()
    {
        QFETCH(bool, keychainWorks);
        // A null failure makes the keychain answer; otherwise every keychain read throws with the
        // text No D-Bus.
        PlatformFixture f(keychainWorks ? std::nullopt : std::optional<QString>(QStringLiteral("No D-Bus")));

        QStringList seen;
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < 3; ++i)
            tasks.push_back(
                writeThenRead(f.store.get(), QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i), &seen));
        // All three tasks exist before the loop runs, so their first operations overlap while the
        // probe read is still pending.
        runSync(awaitAll(std::move(tasks)));
        // Removing k0 after the writes is why the store that was used ends with two keys, k1 and
        // k2.
        runSync(f.store->remove(QStringLiteral("k0")));

        seen.sort();
        QCOMPARE(seen, QStringList({"v0", "v1", "v2"}));
        QCOMPARE(f.store->usesFallback(), !keychainWorks);
        QCOMPARE(f.fallbacksMade, keychainWorks ? 0 : 1);
        QCOMPARE(f.announcements.size(), keychainWorks ? 0 : 1);
        // Picks whichever store actually received the writes, the keychain or the fallback the
        // factory made.
        MemorySecureStore *used = keychainWorks ? static_cast<MemorySecureStore *>(f.keychain) : f.fallback;
        QVERIFY(used);
        QCOMPARE(used->keys().size(), 2);
        QCOMPARE(used->value(QStringLiteral("k2")), std::optional<QString>(QStringLiteral("v2")));
        // One probe, plus the three reads that went to the keychain when it works.
        QCOMPARE(f.keychain->reads, keychainWorks ? 4 : 1);
    }

    void announcementGivesTheReasonOnOneLine()
    {
        PlatformFixture f(QStringLiteral("Cannot autolaunch D-Bus"));
        // A single write is enough to trigger the probe and the fallback announcement.
        runSync(f.store->write(QStringLiteral("token"), QStringLiteral("s3cret-value")));
        QCOMPARE(f.announcements.size(), 1);
        const QString line = f.announcements.constFirst();
        QVERIFY2(line.contains(QStringLiteral("Cannot autolaunch D-Bus")), qPrintable(line));
        // The announcement must carry the failure reason, stay on one line and never include the
        // value being written.
        QVERIFY(!line.contains(QLatin1Char('\n')));
        QVERIFY(!line.contains(QStringLiteral("s3cret-value")));
    }

    void keychainWithoutBusFails_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read") << QStringLiteral("read");
        QTest::newRow("write") << QStringLiteral("write");
        QTest::newRow("remove") << QStringLiteral("remove");
    }

    void keychainWithoutBusFails()
    {
        QFETCH(QString, operation);
        // The real keychain, under the environment set in initTestCase, must throw with a
        // non-empty message for each operation instead of answering.
        KeychainSecureStore keychain;
        const QString key = QStringLiteral("k");
        try {
            if (operation == QLatin1String("read"))
                (void)runSync(keychain.read(key));
            else if (operation == QLatin1String("write"))
                runSync(keychain.write(key, QStringLiteral("v")));
            else
                runSync(keychain.remove(key));
            QFAIL("the keychain answered without a session bus");
        } catch (const SecureStoreException &error) {
            QVERIFY(!error.message().isEmpty());
        }
    }

    void platformStoreFallsBackToTheOwnerOnlyFile()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // Guards that the file the test inspects lies inside the temporary directory.
        QVERIFY2(folder.startsWith(m_home.path()), qPrintable(folder));
        const QString file = folder + QStringLiteral("/secure_store.json");

        // Standard error is captured so the fallback notice can be counted and checked for stored
        // values.
        StderrCapture capture;
        const std::unique_ptr<SecureStore> store = createPlatformSecureStore();
        QStringList seen;
        std::vector<QCoro::Task<>> tasks;
        tasks.push_back(writeThenRead(store.get(), QStringLiteral("token"), QStringLiteral("tok-AAA"), &seen));
        tasks.push_back(writeThenRead(store.get(), QStringLiteral("pin"), QStringLiteral("pin-BBB"), &seen));
        runSync(awaitAll(std::move(tasks)));
        runSync(store->remove(QStringLiteral("pin")));
        const std::optional<QString> token = runSync(store->read(QStringLiteral("token")));
        const QString errors = QString::fromLocal8Bit(capture.finish());

        seen.sort();
        QCOMPARE(seen, QStringList({"pin-BBB", "tok-AAA"}));
        QCOMPARE(token, std::optional<QString>(QStringLiteral("tok-AAA")));
        QVERIFY(QFile::exists(file));
        // 0600 means only the owner may read or write the file.
        QCOMPARE(fileMode(file), 0600);

        // Exactly one notice, even though two first operations overlapped.
        QCOMPARE(errors.count(QStringLiteral("system keychain is not available")), 1);
        QVERIFY2(!errors.contains(QStringLiteral("tok-AAA")) && !errors.contains(QStringLiteral("pin-BBB")),
                 qPrintable(errors));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestPlatformSecureStore)
#include "test_platform_secure_store.moc"
