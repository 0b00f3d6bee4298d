/*
 * Production setup: each factory call makes a new transport; one system clock is shared.
 */
#include "printing/print_queue_printers.h"

#include "core/clock.h"
#include "printing/printer_transport.h"

PrintQueuePrinters PrintQueuePrinters::system()
{
    return PrintQueuePrinters{[] { return std::make_shared<PrinterTransport>(); }, std::make_shared<SystemClock>()};
}
