#pragma once

#include "core/secure_store.h"

// The system keychain through QtKeychain (the Secret Service on Linux), never falling back to a
// plain file on its own. A missing entry reads as nothing; every other failure is a
// SecureStoreException with QtKeychain's message. In a build without QtKeychain every operation
// throws. Values are never logged.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Tavelo"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
