#pragma once

#include <functional>
#include <memory>

class Clock;
class PrinterTransport;

// What a flush prints with: every printed job gets a transport from the factory and the
// renderers are built on it, dating their tickets by the clock. Tests hand in a fake transport
// or a real one with short time-outs.
struct PrintQueuePrinters
{
    std::function<std::shared_ptr<PrinterTransport>()> transport;
    std::shared_ptr<const Clock> clock;

    // The platform's transport (raw TCP, spooler, native channel) and the system clock.
    [[nodiscard]] static PrintQueuePrinters system();
};
