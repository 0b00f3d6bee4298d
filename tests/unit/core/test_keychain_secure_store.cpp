// Needs a D-Bus session with an unlocked Secret Service; skipped otherwise. To run it for real:
//   scripts/run_with_keyring.sh ctest --test-dir build -R test_keychain_secure_store --output-on-failure

#include "guarded_test_main.h"
#include "core/keychain_secure_store.h"
#include "core/platform_secure_store.h"

#include "run_sync.h"
#include "stderr_capture.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

namespace {

// Every entry uses this service name. servicesAreSeparate appends to it to show that entries are
// kept apart per service.
const QString kService = QStringLiteral("Tavelo tests");

} // namespace

class TestKeychainSecureStore : public QObject
{
    Q_OBJECT

private:
    // One store serves the whole test case. m_written records every key handed out, so
    // cleanupTestCase can remove them.
    KeychainSecureStore m_store{kService};
    QStringList m_written;

    // Unique per run, so a real keyring is never confused by old entries.
    QString freshKey()
    {
        const QString key = QStringLiteral("test_%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        m_written.append(key);
        return key;
    }

private slots:
    void initTestCase()
    {
        // scripts/run_with_keyring.sh sets TAVELO_EXPECT_KEYRING: there a missing service is a failure.
        const bool expected = qEnvironmentVariableIsSet("TAVELO_EXPECT_KEYRING");
        // Without a session bus the Secret Service cannot be reached, so the test skips, or fails
        // when a keyring was expected.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            if (expected)
                QFAIL("TAVELO_EXPECT_KEYRING is set but there is no D-Bus session");
            QSKIP("No D-Bus session (DBUS_SESSION_BUS_ADDRESS unset); run under scripts/run_with_keyring.sh");
        }
        // Probe by writing, not by reading a missing entry, so a wrong "not found" mapping fails
        // the tests below instead of skipping them.
        try {
            // freshKey records the probe key as well, so cleanup removes it.
            const QString key = freshKey();
            runSync(m_store.write(key, QStringLiteral("probe")));
        } catch (const SecureStoreException &error) {
            const QString reason = QStringLiteral("The Secret Service does not answer (%1); run under "
                                                  "scripts/run_with_keyring.sh")
                                       .arg(error.message());
            if (expected)
                QFAIL(qPrintable(reason));
            // A skip in initTestCase skips every test in the class.
            QSKIP(qPrintable(reason));
        }
    }

    void cleanupTestCase()
    {
        for (const QString &key : std::as_const(m_written)) {
            try {
                // Each key is removed in its own try, so one failure does not stop the rest.
                runSync(m_store.remove(key));
            } catch (const SecureStoreException &) {
                // best effort: the entries are unique and harmless
            }
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("token") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30.sig");
        QTest::newRow("arabic and quotes") << QStringLiteral("\u0645\u0637\u0639\u0645 \"Tavelo\" \u00e9\n2");
        // 64 Ki characters show that a long value still round-trips.
        QTest::newRow("beyond the Windows credential cap") << QString(64 * 1024, QLatin1Char('q'));
    }

    void roundTrip()
    {
        QFETCH(QString, value);
        const QString key = freshKey();
        runSync(m_store.write(key, value));
        QCOMPARE(runSync(m_store.read(key)), std::optional<QString>(value));
    }

    void overwriteReplacesTheValue()
    {
        const QString key = freshKey();
        runSync(m_store.write(key, QStringLiteral("first")));
        runSync(m_store.write(key, QStringLiteral("second")));
        QCOMPARE(runSync(m_store.read(key)), std::optional<QString>(QStringLiteral("second")));
    }

    void missingEntryReadsAsNothing() { QCOMPARE(runSync(m_store.read(freshKey())), std::nullopt); }

    void removeDeletesAndToleratesMissing()
    {
        const QString key = freshKey();
        runSync(m_store.write(key, QStringLiteral("v")));
        runSync(m_store.remove(key));
        QCOMPARE(runSync(m_store.read(key)), std::nullopt);
        runSync(m_store.remove(key)); // already gone: not an error
    }

    void servicesAreSeparate()
    {
        const QString key = freshKey();
        runSync(m_store.write(key, QStringLiteral("ours")));
        KeychainSecureStore other(kService + QStringLiteral(" other"));
        // The same key under another service name finds nothing.
        QCOMPARE(runSync(other.read(key)), std::nullopt);
    }

    void platformStoreUsesTheKeychainWhenItAnswers()
    {
        const QString key = freshKey();
        const QString fallbackFile = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + QStringLiteral("/secure_store.json");
        // stderr is captured across the store's use, to check that the platform store printed no
        // warning about the keychain.
        StderrCapture capture;
        const std::unique_ptr<SecureStore> store = createPlatformSecureStore();
        runSync(store->write(key, QStringLiteral("via platform")));
        const std::optional<QString> back = runSync(store->read(key));
        runSync(store->remove(key));
        const QByteArray errors = capture.finish();

        QCOMPARE(back, std::optional<QString>(QStringLiteral("via platform")));
        QVERIFY2(!errors.contains("keychain is not available"), errors.constData());
        // No fallback file appears, so the value went to the keychain and not to the file store.
        QVERIFY(!QFile::exists(fallbackFile));
    }

    void platformStoreWritesUnderTheAppService()
    {
        const QString key = freshKey();
        const std::unique_ptr<SecureStore> store = createPlatformSecureStore();
        runSync(store->write(key, QStringLiteral("shared")));
        // A plain store on the application's service name must see the entry that the platform
        // store wrote.
        KeychainSecureStore appService(QStringLiteral("Tavelo"));
        const std::optional<QString> seen = runSync(appService.read(key));
        // The entry is removed here because cleanupTestCase removes keys only under the test
        // service.
        runSync(appService.remove(key));
        QCOMPARE(seen, std::optional<QString>(QStringLiteral("shared")));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "test_keychain_secure_store.moc"
