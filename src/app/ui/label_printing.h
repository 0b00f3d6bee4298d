#pragma once

#include "models/waiter_order.h"
#include "printing/print_queue_routing.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>

class WaiterApi;

// Routes the product labels of an order: to the terminal's own label printer through the
// print queue, or to the backend, which prints them itself.
class LabelPrinting
{
public:
    LabelPrinting() = delete;

    // Without the "print_labels" permission shows permissionsMissing. With a local, configured
    // label printer queues one label job, starts a flush (not awaited) and shows labelsSent;
    // otherwise asks the backend and shows labelsSent, or the backend's failure message
    // (labelsError when it is empty). Storage and other failures reach the caller.
    static QCoro::Task<> printOrderLabels(PrintQueueRouting routing, WaiterApi &api, AppState state, WaiterOrder order);
};
