#pragma once

#include "core/secure_store.h"

#include <QCoro/QCoroTimer>
#include <QHash>

#include <chrono>
#include <optional>

// A secure store that answers on a later event-loop turn, as the platform's stores do: a read
// returns what was stored when it was called, a write lands when it completes. Read-change-write
// sequences that are not serialised lose updates against it. Writes can be told to fail.
class DeferredSecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const std::optional<QString> stored = value(key);
        co_await nextTurn();
        co_return stored;
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        co_await nextTurn();
        if (m_writeFailure && m_writesBeforeFailure <= 0)
            throw SecureStoreException(*m_writeFailure);
        --m_writesBeforeFailure;
        m_values.insert(key, value);
        ++m_writeCount;
    }

    QCoro::Task<> remove(QString key) override
    {
        co_await nextTurn();
        m_values.remove(key);
    }

    // Every later write fails with a SecureStoreException carrying this message, after the
    // given number of writes went through (a crash in the middle of a sequence of writes).
    void failWrites(const QString &message, int afterWrites = 0)
    {
        m_writeFailure = message;
        m_writesBeforeFailure = afterWrites;
    }

    [[nodiscard]] std::optional<QString> value(const QString &key) const
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void setValue(const QString &key, const QString &value) { m_values.insert(key, value); }
    [[nodiscard]] int writeCount() const { return m_writeCount; }

private:
    static QCoro::Task<> nextTurn()
    {
        const std::chrono::milliseconds noDelay{0};
        co_await QCoro::sleepFor(noDelay);
    }

    QHash<QString, QString> m_values;
    std::optional<QString> m_writeFailure;
    int m_writeCount = 0;
    int m_writesBeforeFailure = 0;
};
