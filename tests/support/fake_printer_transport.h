#pragma once

#include "printing/printer_transport.h"

#include <QList>

#include <exception>

// A printer transport that records every delivery instead of reaching a printer, and can be
// told to fail. By default it answers on the next event-loop turn, as a real transport
// would, so callers are exercised across a suspension.
class FakePrinterTransport : public PrinterTransport
{
public:
    struct Delivery
    {
        PrinterAddress address;
        QByteArray bytes;
    };

    enum class Completion { NextEventLoopTurn, AtOnce };

    explicit FakePrinterTransport(Completion completion = Completion::NextEventLoopTurn);

    // Every later send is recorded, then throws this error.
    void failWith(std::exception_ptr error) { m_failure = std::move(error); }

    [[nodiscard]] const QList<Delivery> &deliveries() const { return m_deliveries; }
    // The bytes of the only delivery; fails the calling test's expectations loudly otherwise.
    [[nodiscard]] QByteArray onlyBytes() const;

    QCoro::Task<> send(PrinterAddress address, QByteArray bytes) override;

private:
    Completion m_completion;
    std::exception_ptr m_failure;
    QList<Delivery> m_deliveries;
};
