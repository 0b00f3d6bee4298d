#pragma once

#include "models/order_line.h"
#include "models/waiter_menu.h"
#include "models/waiter_order.h"
#include "printing/print_queue_routing.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

struct LabelPrinterSettings;

// Routes the preparation tickets of an order just sent: one queued job per preparation
// printer, holding only the lines routed to that printer.
class PreparationPrinting
{
public:
    PreparationPrinting() = delete;

    // Does nothing unless the order went with the preparation mode "local" (a stored "auto"
    // sends it so). Shows noPreparationPrinter when no printer could take tickets,
    // preparationTicketsQueued once jobs are queued and a flush started (not awaited). The
    // service mode ("takeaway") goes with each job, so that the kitchen sees what to pack.
    // Storage failures reach the caller.
    static QCoro::Task<> printPreparationTickets(PrintQueueRouting routing, AppState state, WaiterOrder order,
                                                 std::optional<QString> serviceMode = std::nullopt);

private:
    // The terminal's own printer when its connection is local, else the preparation printers.
    [[nodiscard]] static QList<QJsonObject> _targets(const LabelPrinterSettings &settings,
                                                     const QList<QJsonObject> &serverPrinters);
    // Server printers marked is_preparation with a host, the first of each host:port.
    [[nodiscard]] static QList<QJsonObject> _preparationPrinters(const QList<QJsonObject> &serverPrinters);
    // Menu item id to the id of its category (the last one listed wins).
    [[nodiscard]] static QHash<qint64, qint64> _itemCategoryMap(const QList<WaiterMenu> &menus);
    // The order's lines this printer gets: all of them when it names neither categories nor items.
    [[nodiscard]] static QList<OrderLine> _scopedItems(const WaiterOrder &order, const QJsonObject &printer,
                                                       const QHash<qint64, qint64> &categoryOfItem);
    // The ids a printer restricts itself to: numbers and texts made of digits, as integers. No
    // restriction (nothing) when the value is no list or an empty list; a non-empty list whose
    // elements yield no id restricts the printer to nothing at all.
    [[nodiscard]] static std::optional<QList<qint64>> _decodeIds(const QJsonValue &value);
};
