#pragma once

#include "fake_printer_transport.h"

#include <QHash>

#include <functional>

// A recording transport whose sends fail per host, and which lets a test act at the moment a
// print starts (while the flush waits for the printer).
class ScriptedPrinterTransport : public FakePrinterTransport
{
public:
    // Later sends to this host are recorded, then fail with the message.
    void failHost(const QString &host, const QString &message) { m_failingHosts.insert(host, message); }
    void healHost(const QString &host) { m_failingHosts.remove(host); }
    // Runs at the start of every send, before it waits.
    void onSend(std::function<void(const PrinterAddress &)> hook) { m_onSend = std::move(hook); }

    [[nodiscard]] QStringList hosts() const
    {
        QStringList result;
        for (const Delivery &delivery : deliveries())
            result.append(delivery.address.host);
        return result;
    }

    QCoro::Task<> send(PrinterAddress address, QByteArray bytes) override
    {
        if (m_onSend)
            m_onSend(address);
        const std::optional<QString> failure = failureFor(address.host);
        co_await FakePrinterTransport::send(address, bytes);
        if (failure)
            throw PrinterTransportException(*failure);
    }

private:
    [[nodiscard]] std::optional<QString> failureFor(const QString &host) const
    {
        const auto it = m_failingHosts.constFind(host);
        return it == m_failingHosts.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }

    QHash<QString, QString> m_failingHosts;
    std::function<void(const PrinterAddress &)> m_onSend;
};
