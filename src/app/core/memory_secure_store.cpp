/*
 * Serves the asynchronous SecureStore calls from a hash held by the object; every task finishes
 * without suspending, and a missing key reads as nothing.
 */
#include "core/memory_secure_store.h"

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    co_return value(key);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

std::optional<QString> MemorySecureStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}
