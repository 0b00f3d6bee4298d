/*
 * Picks, once per run, where credentials go. The first read, write or remove probes the keychain,
 * and every later call goes straight to the store chosen then. createPlatformSecureStore builds
 * the store for this platform; only outside Windows does it add a file fallback and a message on
 * standard error.
 */
#include "core/platform_secure_store.h"

#include "core/dpapi_secure_store.h"
#include "core/file_secure_store.h"
#include "core/keychain_secure_store.h"

#include <QStandardPaths>

#include <cstdio>

namespace {

// Never written: reading it only shows whether the keychain answers.
const QString kProbeKey = QStringLiteral("keychain_probe");

} // namespace

PlatformSecureStore::PlatformSecureStore(std::unique_ptr<SecureStore> keychain, StoreFactory makeFallback,
                                         MessageSink announce)
    : m_keychain(std::move(keychain)), m_makeFallback(std::move(makeFallback)), m_announce(std::move(announce))
{ }

QCoro::Task<SecureStore *> PlatformSecureStore::activeStore()
{
    if (m_active)
        co_return m_active;
    // Two first operations can both find m_active null. The mutex makes the second wait, so the
    // probe runs once.
    const AsyncMutex::Lock lock = co_await m_probeMutex.lock();
    if (m_active) // another first operation probed while this one waited
        co_return m_active;
    // Only a SecureStoreException switches to the fallback. Any other exception from the probe
    // leaves m_active null and reaches the caller, so the next operation probes again.
    try {
        (void)co_await m_keychain->read(kProbeKey);
        m_active = m_keychain.get();
    } catch (const SecureStoreException &error) {
        // The fallback is made only when the probe fails, so a run with a working keychain never
        // creates the file store.
        m_fallback = m_makeFallback();
        m_active = m_fallback.get();
        if (m_announce)
            m_announce(QStringLiteral("The system keychain is not available (%1); credentials are kept "
                                      "in a file readable only by this user.")
                           .arg(error.message()));
    }
    co_return m_active;
}

QCoro::Task<std::optional<QString>> PlatformSecureStore::read(QString key)
{
    SecureStore *store = co_await activeStore();
    co_return co_await store->read(key);
}

QCoro::Task<> PlatformSecureStore::write(QString key, QString value)
{
    SecureStore *store = co_await activeStore();
    co_await store->write(key, value);
}

QCoro::Task<> PlatformSecureStore::remove(QString key)
{
    SecureStore *store = co_await activeStore();
    co_await store->remove(key);
}

std::unique_ptr<SecureStore> createPlatformSecureStore()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#ifdef Q_OS_WIN
    return std::make_unique<DpapiSecureStore>(folder + QStringLiteral("/secure_store.dat"));
#else
    const QString fallbackPath = folder + QStringLiteral("/secure_store.json");
    return std::make_unique<PlatformSecureStore>(
        std::make_unique<KeychainSecureStore>(),
        [fallbackPath] { return std::make_unique<FileSecureStore>(fallbackPath); },
        [](const QString &line) {
            // Flushed at once so the line shows even if the program ends soon after.
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            std::fflush(stderr);
        });
#endif
}
