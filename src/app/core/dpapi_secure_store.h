#pragma once

#include "core/secure_store.h"

#include <memory>

class DpapiFileStore;

// The Windows store: DpapiFileStore behind the SecureStore seam. Elsewhere every operation throws.
class DpapiSecureStore : public SecureStore
{
public:
    explicit DpapiSecureStore(QString filePath);
    ~DpapiSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_filePath;
    std::unique_ptr<DpapiFileStore> m_store;
};
