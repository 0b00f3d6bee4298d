/*
 * One process-wide emitter, created on first use as a function-local static.
 */
#include "printing/print_queue_events.h"

PrintQueueEvents &PrintQueueEvents::instance()
{
    static PrintQueueEvents events;
    return events;
}
