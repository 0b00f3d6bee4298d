#pragma once

#include "printing/printer_transport.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>

// Hands a finished ticket to the printer named by the entry's address keys. A delivery failure
// is rethrown as the renderer's own exception with the transport's message, so the print queue
// can record it; every other failure (a malformed entry, for one) passes unchanged.
template <typename RendererException>
QCoro::Task<> deliverTicket(PrinterTransport &transport, QJsonObject printer, QByteArray bytes)
{
    const PrinterAddress address = PrinterAddress::fromPrinterEntry(printer);
    try {
        co_await transport.send(address, bytes);
    } catch (const PrinterTransportException &error) {
        throw RendererException(error.message());
    }
}
