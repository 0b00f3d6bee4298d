#pragma once

#include "core/async_mutex.h"
#include "core/secure_store.h"

#include <functional>
#include <memory>

// The store the application uses where the system keychain may be missing (Linux): on the first
// operation it probes the keychain once with a harmless read; if that fails, the whole run uses
// the fallback store instead and says so once through the message sink (one line, no values).
// Concurrent first operations share one probe.
class PlatformSecureStore : public SecureStore
{
public:
    using StoreFactory = std::function<std::unique_ptr<SecureStore>()>;
    using MessageSink = std::function<void(const QString &line)>;

    PlatformSecureStore(std::unique_ptr<SecureStore> keychain, StoreFactory makeFallback, MessageSink announce);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // After the first operation: whether the fallback store is in use.
    [[nodiscard]] bool usesFallback() const { return m_fallback != nullptr; }

private:
    QCoro::Task<SecureStore *> activeStore();

    std::unique_ptr<SecureStore> m_keychain;
    std::unique_ptr<SecureStore> m_fallback;
    StoreFactory m_makeFallback;
    MessageSink m_announce;
    SecureStore *m_active = nullptr;
    AsyncMutex m_probeMutex;
};

// Windows: the DPAPI file store. Elsewhere: the keychain with the owner-only file
// (AppLocalDataLocation/secure_store.json) as fallback, announced on standard error.
[[nodiscard]] std::unique_ptr<SecureStore> createPlatformSecureStore();
