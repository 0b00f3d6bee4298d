/*
 * Builds print queue services and routing objects for tests over one set of fakes: a secure store
 * that answers on later event-loop turns, a session store over it, one recording transport and a
 * clock fixed at kQueueTestNow in Paris. Each queue() or routing() call makes a new object over
 * the same session and transport, so everything any of them sends lands in one recording. Tests
 * put jobs straight into the store with seed() and read them back through a service with stored(),
 * which drives the asynchronous read to its end. Routing messages gather in messages.
 */
#pragma once

#include "deferred_secure_store.h"
#include "fixed_clock.h"
#include "flush_waiting.h"
#include "run_sync.h"
#include "scripted_printer_transport.h"

#include "core/session_store.h"
#include "models/restaurant_info.h"
#include "models/waiter_menu.h"
#include "models/waiter_order.h"
#include "printing/print_job.h"
#include "printing/print_queue_routing.h"
#include "printing/print_queue_service.h"
#include "state/app_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// "Now" of the print queue tests: 14:07:00.123 in Paris.
inline const QDateTime kQueueTestNow(QDate(2024, 3, 5), QTime(13, 7, 0, 123), Qt::UTC);

// A queue over a store that answers on later event-loop turns, a recording transport and a
// fixed clock; messages of the routing functions are collected.
struct PrintQueueFixture
{
    // Declared before session, which is built from it: members are constructed in declaration
    // order, so swapping the two would hand the session a store not yet constructed.
    DeferredSecureStore store;
    SessionStore session{store};
    // Shared rather than owned, so the transport factory in printers() can hand out this same
    // instance on every call.
    std::shared_ptr<ScriptedPrinterTransport> transport = std::make_shared<ScriptedPrinterTransport>();
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(kQueueTestNow, QTimeZone(QByteArrayLiteral("Europe/Paris")));
    QStringList messages;

    PrintQueuePrinters printers() const
    {
        const std::shared_ptr<ScriptedPrinterTransport> shared = transport;
        // The factory captures the copied pointer, not the fixture, and returns the one transport
        // each time, so deliveries from several queues add up in a single recording.
        return PrintQueuePrinters{[shared]() -> std::shared_ptr<PrinterTransport> { return shared; }, clock};
    }
    PrintQueueService queue() { return PrintQueueService(session, printers()); }
    PrintQueueRouting routing()
    {
        // The callback captures this, so a routing object must not be used once the fixture is
        // gone.
        return PrintQueueRouting(session, printers(), [this](const QString &message) { messages.append(message); });
    }

    // runSync keeps turning the event loop until the deferred store's answers have come in.
    QList<PrintJob> stored() { return runSync(queue().jobs()); }
    void seed(const QList<PrintJob> &jobs)
    {
        QJsonArray array;
        for (const PrintJob &job : jobs)
            array.append(job.toJson());
        // setValue writes at once, without an event-loop turn, and touches neither the write count
        // nor a scripted write failure, so seeding never counts as one of the queue's writes.
        store.setValue(PrintQueueService::kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson()));
    }
    void enqueue(const PrintJob &job) { runSync(queue().enqueue(job)); }

    // A preparation job for the printer at `host`, its order referenced "CMD-<id>".
    PrintJob preparationJob(const QString &id, const QString &host) const
    {
        const QJsonObject line{{"menu_item_id", 11}, {"name", "Tajine"}, {"quantity", 2}};
        const QJsonObject order{{"id", 7}, {"reference", "CMD-" + id}, {"items", QJsonArray{line}}};
        PrintJob job;
        job.id = id;
        job.type = PrintJobType::Preparation;
        // The fixed now, shown in the clock's Paris zone rather than in UTC.
        job.createdAt = clock->now().toTimeZone(clock->localZone());
        job.payload = QJsonObject{{"order", order},
                                  {"printer", QJsonObject{{"name", "Cuisine"}, {"host", host}, {"port", 9100}}},
                                  {"restaurant_name", "Le Port"}};
        return job;
    }

    // Routing: a restaurant whose menu has categories 3 (items 11, 12) and 5 (item 21).
    static AppState appState()
    {
        const QJsonObject menu{
            {"id", 1},
            {"categories",
             QJsonArray{QJsonObject{{"id", 3}, {"items", QJsonArray{QJsonObject{{"id", 11}}, QJsonObject{{"id", 12}}}}},
                        QJsonObject{{"id", 5}, {"items", QJsonArray{QJsonObject{{"id", 21}}}}}}}};
        AppState state;
        state.restaurant = RestaurantInfo::fromJson(QJsonObject{{"name", "Le Port"}, {"currency", "EUR"}});
        state.menus = {WaiterMenu::fromJson(menu)};
        return state;
    }
    // Lines of categories 3 and 5, one without a menu item and one of an item no menu lists.
    static WaiterOrder order()
    {
        // Five lines: 11 and 12 belong to category 3, 21 to category 5, Pain has no menu_item_id,
        // and 99 is in no menu of appState().
        const QJsonArray items{QJsonObject{{"menu_item_id", 11}, {"name", "Tajine"}, {"quantity", 2}},
                               QJsonObject{{"menu_item_id", 21}, {"name", "The menthe"}, {"quantity", 1}},
                               QJsonObject{{"menu_item_id", 12}, {"name", "Couscous"}, {"quantity", 1}},
                               QJsonObject{{"name", "Pain"}, {"quantity", 1}},
                               QJsonObject{{"menu_item_id", 99}, {"name", "Jus"}, {"quantity", 3}}};
        return WaiterOrder::fromJson(QJsonObject{
            {"id", 42}, {"reference", "CMD-0042"}, {"total", 120.5}, {"items_count", items.size()}, {"items", items}});
    }
    void setServerPrinters(const QJsonArray &printers)
    {
        store.setValue(SessionStore::kServerPrinters, QString::fromUtf8(QJsonDocument(printers).toJson()));
    }
    // Keeps the jobs a routing call queues in the store, for a look at them.
    void pauseQueue() { store.setValue(PrintQueueService::kPausedKey, "1"); }

    static QStringList itemNames(const QJsonObject &payload)
    {
        QStringList names;
        // Parses the payload's order again as a WaiterOrder, so the names come back in the order's
        // line order.
        for (const OrderLine &line : WaiterOrder::fromJson(payload.value("order").toObject()).items)
            names.append(line.name);
        return names;
    }

    static QStringList ids(const QList<PrintJob> &jobs)
    {
        QStringList result;
        for (const PrintJob &job : jobs)
            result.append(job.id);
        return result;
    }
};
