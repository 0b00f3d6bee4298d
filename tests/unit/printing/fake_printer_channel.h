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
    // Calls of this method answer only after `delay` (a native side that hangs).
    void hang(const QString &method, std::chrono::milliseconds delay) { m_hanging.insert(method, delay); }
    [[nodiscard]] QList<Call> calls() const { return m_calls; }
    // Calls that have answered (or failed) so far.
    [[nodiscard]] int answeredCount() const { return m_answered; }

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override
    {
        m_calls.append({method, arguments});
        const auto hanging = m_hanging.constFind(method);
        if (hanging != m_hanging.constEnd()) {
            const std::chrono::milliseconds delay = *hanging;
            co_await QCoro::sleepFor(delay);
        }
        ++m_answered;
        const auto failure = m_failures.constFind(method);
        if (failure != m_failures.constEnd())
            throw *failure;
        co_return m_answers.value(method);
    }

private:
    QHash<QString, QVariant> m_answers;
    QHash<QString, PlatformChannelException> m_failures;
    QList<Call> m_calls;
    QHash<QString, std::chrono::milliseconds> m_hanging;
    int m_answered = 0;
};
