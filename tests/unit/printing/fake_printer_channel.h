#pragma once

#include "printing/printer_channel.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QSet>
#include <QList>

#include <chrono>
#include <optional>

// A printer channel whose answers are scripted per method; a method without a script answers
// null. Every call is recorded.
class FakePrinterChannel final : public PrinterChannel
{
public:
    struct Call
    {
        QString method;
        QVariantMap arguments;
    };

    void answer(const QString &method, const QVariant &value) { m_answers.insert(method, value); }
    void fail(const QString &method, const PlatformChannelException &error) { m_failures.insert(method, error); }
    // Calls of this method never answer (a native side that hangs).
    void hang(const QString &method) { m_hanging.insert(method); }
    [[nodiscard]] QList<Call> calls() const { return m_calls; }

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override
    {
        m_calls.append({method, arguments});
        if (m_hanging.contains(method)) {
            const std::chrono::hours aDay{24};
            co_await QCoro::sleepFor(aDay);
        }
        const auto failure = m_failures.constFind(method);
        if (failure != m_failures.constEnd())
            throw *failure;
        co_return m_answers.value(method);
    }

private:
    QHash<QString, QVariant> m_answers;
    QHash<QString, PlatformChannelException> m_failures;
    QList<Call> m_calls;
    QSet<QString> m_hanging;
};
