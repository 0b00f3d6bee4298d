#pragma once

#include "core/secure_store.h"

#include <QHash>

// Keeps values in memory only; used by tests and as a last resort.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Synchronous access for test fixtures.
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value) { m_values.insert(key, value); }
    [[nodiscard]] QStringList keys() const { return m_values.keys(); }

private:
    QHash<QString, QString> m_values;
};
