/*
 * Each send is recorded as a Delivery first, then optionally suspended by a zero-length sleep so
 * the caller resumes from the event loop, then fails with the error set by failWith() if there is
 * one.
 */
#include "fake_printer_transport.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

FakePrinterTransport::FakePrinterTransport(Completion completion) : m_completion(completion)
{ }

QByteArray FakePrinterTransport::onlyBytes() const
{
    if (m_deliveries.size() != 1)
        throw std::logic_error("FakePrinterTransport: expected exactly one delivery, got "
                               + std::to_string(m_deliveries.size()));
    return m_deliveries.constFirst().bytes;
}

QCoro::Task<> FakePrinterTransport::send(PrinterAddress address, QByteArray bytes)
{
    m_deliveries.append(Delivery{std::move(address), std::move(bytes)});
    if (m_completion == Completion::NextEventLoopTurn) {
        const std::chrono::milliseconds noDelay{0};
        co_await QCoro::sleepFor(noDelay);
    }
    // The failure comes after recording and after any suspension, so a failed send still shows in
    // deliveries().
    if (m_failure)
        std::rethrow_exception(m_failure);
}
