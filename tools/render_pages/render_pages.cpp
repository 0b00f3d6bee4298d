// Writes a PNG of every page of the app shell, in French and in Arabic, for review: the
// sign-in pages, the home screen, the order screen and its options, cart and payment sheets,
// the orders tab with an order's details and a kiosk order's table picker, the profile tab;
// then the update banner in each of its states and the updates screen, over scripted update
// services.
// Usage: render_pages [--check-accessibility] [--size WIDTHxHEIGHT] <out-dir>
// --size draws the pages in a window of that size (device-independent pixels) instead of the
// shell's own 1400 x 900; QT_SCALE_FACTOR draws them at another scaling.
// With --check-accessibility it also lists every control of those pages that a screen reader
// cannot name or that is smaller than a fingertip (44 × 44), and fails when there is one.
#include "application.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "page_renderer.h"
#include "printing/print_queue_events.h"
#include "printing/print_queue_service.h"
#include "printing/printer_conditions.h"
#include "printing_pages.h"
#include "state/app_controller.h"
#include "ui/order_details_view_model.h"
#include "ui/order_handle.h"
#include "ui/order_view_model.h"
#include "ui/orders_view_model.h"
#include "ui/profile_view_model.h"
#include "ui/print_notice_view_model.h"
#include "ui/screen_services.h"
#include "ui/shell_view_model.h"
#ifdef TAVELO_RENDER_UPDATES
#include "ui/update_services.h"
#include "update_fakes.h"
#endif

#ifdef TAVELO_HAVE_DEMO_RESTAURANT
#include "restaurant_seed.h"
#endif

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// A controller whose state the tool sets directly.
class ScriptedController : public AppController
{
public:
    using AppController::AppController;
    using AppController::update;
};

// A backend that hands out a pairing code and keeps it waiting for confirmation, and never
// answers anything else (the pages stay as the tool sets them).
class DemoWaiterApi : public WaiterApi
{
public:
    using WaiterApi::WaiterApi;

    // Answers at once with a fixed pairing id and code, so the pairing page has a code to show
    // without any server.
    QCoro::Task<QJsonObject> pairStart() override
    {
        const QJsonObject answer{{"uuid", "demo-pairing"}, {"code", "7Q4K2M"}};
        co_return answer;
    }
    // Ignores the id it is given and always reports pending, so the pairing page stays on its code
    // for the picture.
    QCoro::Task<QJsonObject> pairStatus(QString) override
    {
        const QJsonObject answer{{"status", "pending"}};
        co_return answer;
    }
    // Both arguments are ignored: every call, whatever the scope or the optional value, gets the
    // same three orders.
    QCoro::Task<QJsonArray> orders(QString, std::optional<qint64>) override
    {
        const QJsonArray answer = demoOrders();
        co_return answer;
    }
    // Every call gets the same four kiosk orders, so the orders tab and the kiosk details show the
    // same rows in French and Arabic.
    QCoro::Task<QJsonArray> kioskOrders() override
    {
        const QJsonArray answer = demoKioskOrders();
        co_return answer;
    }

private:
    // Three orders: two at tables, one unpaid with a note and item options and one paid, plus a
    // kiosk order with a pickup number and a confirmation time. The JSON is parsed again on each
    // call; if it failed to parse, array() would give an empty list and the orders tab would be
    // drawn empty.
    static QJsonArray demoOrders()
    {
        return QJsonDocument::fromJson(R"([
            {"id": 21, "reference": "CMD-0021", "total": 109, "items_count": 3, "payment_status": "unpaid",
             "created_at": "2026-03-14T12:05:00", "table": {"id": 3, "name": "Table 3"},
             "waiter": {"id": 1, "name": "Salma Bennani"}, "note": "Sans piment, sauce à part",
             "items": [{"name": "Café noir", "quantity": 2, "line_total": 30, "options": ["Double"]},
                       {"name": "Tajine de poulet aux olives", "quantity": 1, "line_total": 79,
                        "options": ["Frites", "Citron confit"]}]},
            {"id": 22, "reference": "CMD-0022", "total": 46.5, "items_count": 2, "payment_status": "paid",
             "created_at": "2026-03-14T11:48:00", "table": {"id": 5, "name": "Table 5"},
             "waiter": {"id": 2, "name": "Youssef Amrani"},
             "items": [{"name": "Thé à la menthe", "quantity": 2, "line_total": 24},
                       {"name": "Msemen", "quantity": 1, "line_total": 22.5}]},
            {"id": 23, "reference": "CMD-0023", "total": 64, "items_count": 4, "payment_status": "unpaid",
             "created_at": "2026-03-14T11:31:00", "place_label": "À emporter", "channel": "kiosk",
             "confirmed_at": "2026-03-14T11:33:00", "pickup_number": 12, "kiosk_terminal": {"name": "Borne entrée"},
             "waiter": {"id": 1, "name": "Salma Bennani"},
             "items": [{"name": "Jus d'orange", "quantity": 4, "line_total": 64}]}
        ])")
            .array();
    }
    // Four kiosk orders that mix paid and unpaid, eaten-in and takeaway, one with a confirmation
    // time and one without a kiosk_terminal or note, so the kiosk rows are drawn with and without
    // those fields.
    static QJsonArray demoKioskOrders()
    {
        return QJsonDocument::fromJson(R"([
            {"id": 31, "reference": "B-0031", "total": 87, "items_count": 3, "payment_status": "paid",
             "created_at": "2026-03-14T12:10:00", "place_label": "Sur place", "channel": "kiosk",
             "pickup_number": 14, "kiosk_terminal": {"name": "Borne entrée"}, "note": "Sans oignons",
             "items": [{"name": "Couscous royal", "quantity": 1, "line_total": 65, "options": ["Merguez"]},
                       {"name": "Café au lait", "quantity": 2, "line_total": 22}]},
            {"id": 32, "reference": "B-0032", "total": 36, "items_count": 2, "payment_status": "unpaid",
             "created_at": "2026-03-14T12:12:00", "place_label": "À emporter", "channel": "kiosk",
             "pickup_number": 15, "kiosk_terminal": {"name": "Borne terrasse"},
             "items": [{"name": "Thé à la menthe", "quantity": 3, "line_total": 36}]},
            {"id": 33, "reference": "B-0033", "total": 18, "items_count": 1, "payment_status": "paid",
             "created_at": "2026-03-14T12:02:00", "place_label": "Sur place", "channel": "kiosk",
             "confirmed_at": "2026-03-14T12:04:00", "pickup_number": 13, "kiosk_terminal": {"name": "Borne entrée"},
             "items": [{"name": "Crêpe au miel", "quantity": 1, "line_total": 18}]},
            {"id": 34, "reference": "B-0034", "total": 24, "items_count": 2, "payment_status": "paid",
             "created_at": "2026-03-14T12:14:00", "place_label": "Sur place", "channel": "kiosk",
             "pickup_number": 16, "items": [{"name": "Café noir", "quantity": 2, "line_total": 24}]}
        ])")
            .array();
    }
};

// The restaurant every phase is given. Its last payment method carries names for fr and ar, the
// two locales the tool draws, while the other three have one name only.
RestaurantInfo demoRestaurant()
{
    return RestaurantInfo::fromJson(QJsonDocument::fromJson(R"({"name": "Café Atlas", "currency": "MAD",
        "payment_methods": [{"key": "cash", "name": "Espèces"}, {"key": "card", "name": "Carte"},
                            {"key": "online", "name": "En ligne"},
                            {"key": "ticket_restaurant", "name": "Ticket restaurant",
                             "names": {"fr": "Ticket restaurant", "ar": "تذكرة مطعم"}}]})")
                                        .object());
}

// The demo restaurant's floor plan and menus, with a few tables taken and reserved.
struct DemoFloor
{
    // Filled only when TAVELO_HAVE_DEMO_RESTAURANT is defined; otherwise it stays empty, like
    // menus.
    QList<WaiterTable> tables;
    // An empty list makes main skip the order screens, since they need products to tap.
    QList<WaiterMenu> menus;
};

// Without TAVELO_HAVE_DEMO_RESTAURANT this returns an empty floor and no file is read.
DemoFloor demoFloor()
{
    DemoFloor floor;
#ifdef TAVELO_HAVE_DEMO_RESTAURANT
    // The seed's menus are taken as they are; only its tables are changed below.
    const RestaurantSeed seed = RestaurantSeed::fromFile(RestaurantSeed::demoPath());
    for (const QJsonValue value : seed.menus())
        floor.menus.append(WaiterMenu::fromJson(value.toObject()));
    // Each table keeps its seed order, and only its status and open orders are rewritten.
    for (const QJsonValue value : seed.tables()) {
        QJsonObject table = value.toObject();
        // toInteger() gives 0 for a missing id, so such a table goes on to the reservation test.
        const qint64 id = table.value("id").toInteger();
        // Ids 2, 5 and 11 become occupied even when they hold a reservation, because this test
        // runs first. Each gets one open order whose id is 100 + id and whose item count is id +
        // 1: table 5 gets order 105 with 6 items.
        if (id == 2 || id == 5 || id == 11) {
            table.insert("status", "occupied");
            table.insert("open_orders", QJsonArray{QJsonObject{{"id", 100 + id}, {"items_count", int(id) + 1}}});
        } else if (table.contains("reservation")) {
            // Only tables the seed gives a reservation are marked reserved; every other table
            // keeps the status from the seed.
            table.insert("status", "reserved");
        }
        floor.tables.append(WaiterTable::fromJson(table));
    }
#endif
    return floor;
}

// The waiter main signs in for every page: a manager who may take payment, with view_all_orders
// and close_session among its permissions, so the orders tab's "all" scope and the session-close
// dialog have a user who holds those permissions.
WaiterProfile demoManager()
{
    return WaiterProfile::fromJson(QJsonDocument::fromJson(R"({"id": 1, "name": "Salma Bennani",
        "role": "manager", "can_accept_payment": true,
        "permissions": ["take_orders", "view_all_orders", "close_session", "print_labels"]})")
                                       .object());
}

// The demo order as the terminal built it while the backend did not answer in time.
WaiterOrder queuedDemoOrder()
{
    // Shaped like an order made on the terminal: a negative id, a local_reference equal to its
    // reference and a pending status. renderOrderScreens hands it to cartSentOrder to draw the
    // sent dialog.
    return WaiterOrder::fromJson(QJsonDocument::fromJson(R"({"id": -1733000000000001, "reference": "SAB12-7",
        "local_reference": "SAB12-7", "total": 109, "table": {"name": "Table 3"}, "status": "pending",
        "payment_status": "unpaid"})")
                                     .object());
}

// Runs a task to its end on the event loop (at most 10 s).
void finish(QCoro::Task<> task)
{
    // Set by the wrapper coroutine only after the task has finished; the loop below polls it.
    bool done = false;
    // The task and the flag are taken as parameters and not as captures, because parameters live
    // in the coroutine frame, whereas a captured lambda's members would dangle once the lambda
    // object went away while the coroutine was suspended.
    auto body = [](QCoro::Task<> inner, bool &flag) -> QCoro::Task<> {
        co_await std::move(inner);
        flag = true;
    };
    // The wrapper task is held in a variable so it lives for the whole wait below and is destroyed
    // only when this function returns.
    auto running = body(std::move(task), done);
    // Ten seconds from now. If the task is still waiting then, the loop ends anyway and the caller
    // is not told; the picture is taken with whatever state was reached.
    const QDeadlineTimer deadline(10000);
    // Each pass handles events for at most 50 ms, so the flag and the deadline are checked at
    // least that often.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// "Ajouter" on the options sheet, as its button does it; the sheet is left to slide away.
void answerOptions(const PageRenderer &renderer)
{
    // Looked up by objectName; the sheet must be open here, since its result is used without a
    // null check.
    QObject *sheet = renderer.find("optionsSheet");
    // Set before close() so the sheet's closing code reads it as a confirmation; the settle gives
    // the slide-out animation time to end before the next tap.
    sheet->setProperty("confirmed", true);
    QMetaObject::invokeMethod(sheet, "close");
    settle(600);
}

// The order screen and its sheets, for table 3.
bool renderOrderScreens(PageRenderer &renderer, const QString &locale)
{
    // Without the home page the order screen cannot be opened, so the caller reports the whole
    // order step as failed.
    QObject *home = renderer.find("homePage");
    if (!home)
        return false;
    // Opens the order screen for table 3 with an empty second argument, through the page's own QML
    // function, as a table tap would.
    QMetaObject::invokeMethod(home, "openOrder", Q_ARG(QVariant, QVariant(3)), Q_ARG(QVariant, QString()));
    settle(600);
    // The order screen's view model exists only after the push above, so it is looked up after the
    // settle.
    auto *order = renderer.find<OrderViewModel>("orderViewModel");
    if (!order)
        return false;
    // The first picture is the order screen before anything is added.
    if (!renderer.grab(QStringLiteral("order"), locale))
        return false;

    // Products are tapped by their place in the list: their labels differ between languages.
    order->selectCategory(10);
    // Lets the product list refill for the new category before products are tapped by index.
    settle();
    // This product's options sheet is left open: two options are ticked so the "options" picture
    // shows a choice already made.
    order->addProduct(1); // Café au lait
    order->toggleOption(0);
    order->toggleOption(1);
    settle(600);
    if (!renderer.grab(QStringLiteral("options"), locale))
        return false;
    // Confirms the sheet, so the product enters the cart with the two options.
    answerOptions(renderer);
    // Another category; its first product also opens the options sheet, which is confirmed at once
    // without a picture.
    order->selectCategory(12);
    order->addProduct(0); // Tajine de poulet aux olives
    answerOptions(renderer);
    // The same index tapped twice, so the cart holds that product twice before the picture.
    order->addProduct(1); // Couscous royal
    order->addProduct(1);
    // An empty QVariant clears the category filter before the screen with its cart is drawn.
    order->selectCategory(QVariant());
    settle(600);
    if (!renderer.grab(QStringLiteral("order_cart"), locale))
        return false;

    // The cart sheet is opened only after all items are in, so the "cart" picture lists all of
    // them.
    order->openCart();
    settle(600);
    if (!renderer.grab(QStringLiteral("cart"), locale))
        return false;
    // The cart sheet is closed before the order is sent, so the sent dialog is not drawn over it.
    QMetaObject::invokeMethod(renderer.find("cartSheet"), "close");
    settle(600);

    // An order the backend did not answer in time: its dialog says it is queued. "Encaisser"
    // there opens the payment sheet, as a waiter would.
    order->cartSentOrder(queuedDemoOrder());
    settle(800);
    if (!renderer.grab(QStringLiteral("order_queued"), locale))
        return false;
    QObject *sent = renderer.find("sentDialog");
    if (!sent)
        return false;
    // Set before close() so the dialog closes as if its pay choice were tapped, which leads to the
    // payment sheet drawn last.
    sent->setProperty("choice", QStringLiteral("pay"));
    QMetaObject::invokeMethod(sent, "close");
    settle(800);
    return renderer.grab(QStringLiteral("payment"), locale);
}

// The orders tab, an order's details, a kiosk order's details and its table picker, the
// profile tab with its session-close confirmation.
bool renderOrdersAndProfile(PageRenderer &renderer, OfflineStore &offline, const QString &locale)
{
    // All three are needed: the tab is switched on the home view model, the details are asked for
    // through the frame, and the rows come from the orders view model.
    auto *home = renderer.find("homeViewModel");
    auto *orders = renderer.find<OrdersViewModel>("ordersViewModel");
    QObject *frame = renderer.find("homeFrame");
    if (!home || !orders || !frame)
        return false;
    // As the orders tab asks for them: the sheet is made the first time.
    const auto openDetails = [&](const QVariant &order, bool confirmationRefresh) {
        QMetaObject::invokeMethod(frame, "orderDetailsRequested", Q_ARG(QVariant, order),
                                  Q_ARG(bool, confirmationRefresh));
        return renderer.find("orderDetailsSheet");
    };
    // Tab 1 is the one grabbed as "orders"; tab 2, later on, is the profile.
    home->setProperty("selectedTab", 1);
    settle(800);
    if (!renderer.grab(QStringLiteral("orders"), locale))
        return false;
    // Switches the list to every waiter's orders, which the demo manager may see, for a second
    // picture.
    orders->changeScope(QStringLiteral("all"));
    settle(800);
    if (!renderer.grab(QStringLiteral("orders_all"), locale))
        return false;

    // The first row of the list; it is passed as a QVariant, as the tab passes it.
    QObject *details = openDetails(orders->orderAt(0), false);
    if (!details)
        return false;
    settle(800);
    if (!renderer.grab(QStringLiteral("order_details"), locale))
        return false;
    QMetaObject::invokeMethod(details, "close");
    settle(600);
    // Same sheet, now holding the first kiosk order, with the refresh flag set; its return value
    // is not needed because details already points at that sheet.
    openDetails(orders->kioskOrderAt(0), true);
    settle(800);
    if (!renderer.grab(QStringLiteral("order_details_kiosk"), locale))
        return false;
    // This view model is found only while the sheet holds an order, so it is looked up after the
    // kiosk order is shown.
    auto *kiosk = renderer.find<OrderDetailsViewModel>("orderDetailsViewModel");
    if (!kiosk)
        return false;
    kiosk->confirm(); // eaten on the spot: the table picker opens
    settle(800);
    if (!renderer.grab(QStringLiteral("kiosk_table_picker"), locale))
        return false;
    // The picker is closed before the sheet under it, so the sheet is not closed while a dialog is
    // still open over it.
    QMetaObject::invokeMethod(renderer.find("kioskTablePicker"), "close");
    QMetaObject::invokeMethod(details, "close");
    settle(600);

    home->setProperty("selectedTab", 2);
    settle(800);
    if (!renderer.grab(QStringLiteral("profile"), locale))
        return false;
    // Looked up once and reused for open() and close(); it is not checked for null.
    QObject *dialog = renderer.find("closeSessionDialog");
    QMetaObject::invokeMethod(dialog, "open");
    settle(600);
    if (!renderer.grab(QStringLiteral("profile_close_session"), locale))
        return false;
    QMetaObject::invokeMethod(dialog, "close");
    settle(400);

    // Leaving with orders that could not go: the question, staying being the default.
    auto *profile = renderer.find<ProfileViewModel>("profileViewModel");
    if (!profile)
        return false;
    // Emitted directly with the logout action and the text for 2 orders in the current locale, so
    // the dialog is drawn without any order being queued.
    emit profile->queuedOrdersQuestion(QStringLiteral("logout"), AppStrings::of(locale).ordersNotSent(2));
    settle(600);
    if (!renderer.grab(QStringLiteral("profile_orders_not_sent"), locale))
        return false;
    QMetaObject::invokeMethod(renderer.find("queuedOrdersDialog"), "close");
    settle(400);

    // Orders kept for two waiters who left during an outage, as the manager sees them.
    if (profile->keptOrderRows().isEmpty()) {
        // Each enqueue is awaited through finish(), so both orders are stored before the reload
        // below reads them.
        finish(offline.enqueueOrder(QJsonObject{{"client_uuid", "kept-1"},
                                                {"waiter_id", 7},
                                                {"waiter_name", "Nadia"},
                                                {"local_id", qint64(-1733000000000002)},
                                                {"reference", "SAB12-9"},
                                                {"created_at", "2024-05-01T21:40:00.000Z"},
                                                {"total", 86.0}}));
        finish(offline.enqueueOrder(QJsonObject{{"client_uuid", "kept-2"},
                                                {"waiter_id", 9},
                                                {"waiter_name", "Omar"},
                                                {"local_id", qint64(-1733000000000003)},
                                                {"reference", "SAB12-10"},
                                                {"created_at", "2024-05-01T21:52:00.000Z"},
                                                {"total", 42.5}}));
    }
    // Reads the kept orders again, so the rows just stored are listed in the picture.
    profile->reloadKeptOrders();
    settle(800);
    if (!renderer.grab(QStringLiteral("profile_kept_orders"), locale))
        return false;
    // The discard dialog is only opened and closed, never confirmed, so the kept orders stay in
    // the store for the next language.
    QObject *discard = renderer.find("discardKeptDialog");
    QMetaObject::invokeMethod(discard, "open");
    settle(600);
    if (!renderer.grab(QStringLiteral("profile_discard_kept"), locale))
        return false;
    QMetaObject::invokeMethod(discard, "close");
    settle(400);
    return true;
}

#ifdef TAVELO_RENDER_UPDATES

// One picture of the update banner or screen: how the scripted services answer, then what is
// done once the shell is shown.
struct UpdateScene
{
    // Also the file name of the picture. A name that starts with "updates_screen" decides which
    // update settings the controller is given.
    QString name;
    // The phase set before the shell loads; most scenes use Ready, and banner_ready uses Login to
    // show the banner over the sign-in page.
    AppPhase phase;
    // Runs on a fresh fixture before the update services are installed, so the services start from
    // this script.
    std::function<void(UpdateFixture &)> script;
    // Runs after the window is shown and has settled; the picture follows it.
    std::function<void(QQuickWindow &, UpdateServices &, UpdateFixture &)> act;
};

QList<UpdateScene> updateScenes()
{
    // Each release gets the same notes, publication time and size: 48 × 1048576 + 524288 =
    // 50,855,936 bytes.
    const auto release = [](const QString &version, qint64 build) {
        AppRelease r = UpdateFixture::release(version, build);
        r.notes = QStringLiteral("Impression des tickets plus rapide ; corrections du mode hors ligne.");
        r.publishedAt = QStringLiteral("2026-03-05T10:00:00Z");
        r.size = 48 * 1048576 + 524288;
        return r;
    };
    // Release 0.3.87, build 94, marked urgent with a countdown of the given seconds; both scenes
    // that use it pass 45.
    const auto urgent = [release](qint64 seconds) {
        AppRelease r = release(QStringLiteral("0.3.87"), 94);
        r.urgent = true;
        r.urgentCountdownSeconds = seconds;
        return r;
    };
    // Finds the named object anywhere under the window and calls the named method with no
    // arguments.
    const auto invoke = [](QQuickWindow &window, const char *object, const char *method) {
        QMetaObject::invokeMethod(window.findChild<QObject *>(QLatin1String(object)), method);
    };
    // 0.3.88, build 95, is the latest release; the history lists it first, then 0.3.87 and 0.3.86.
    const auto history = [release](UpdateFixture &f) {
        f.script.latest = release(QStringLiteral("0.3.88"), 95);
        f.script.history = {*f.script.latest, release(QStringLiteral("0.3.87"), 94),
                            release(QStringLiteral("0.3.86"), 93)};
    };
    // The latest release downloaded already (the gate offers it too).
    const auto screenScript = [release, history](UpdateFixture &f) {
        history(f);
        f.script.artifacts = {f.artifactOf(release(QStringLiteral("0.3.88"), 95))};
    };
    // Opens the updates screen through the services, not through the QML.
    const auto openScreen = [](QQuickWindow &, UpdateServices &updates, UpdateFixture &) { updates.openScreen(); };
    // For banner scenes whose state comes wholly from the script.
    const auto none = [](QQuickWindow &, UpdateServices &, UpdateFixture &) {};
    return {
        {QStringLiteral("banner_downloading"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             // With one progress step of 0.42 and downloads held, the download stays at 42 % while
             // the picture is taken.
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             f.script.progressSteps = {0.42};
             f.script.holdDownloads = true;
         },
         none},
        {QStringLiteral("banner_urgent"), AppPhase::Ready, [urgent](UpdateFixture &f) { f.script.latest = urgent(45); },
         none},
        {QStringLiteral("banner_ready"), AppPhase::Login,
         [release](UpdateFixture &f) { f.script.latest = release(QStringLiteral("0.3.87"), 94); }, none},
        {QStringLiteral("banner_failed"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             // The download fails with this message, so the banner is drawn in its failed state.
             f.script.downloadFailure = QStringLiteral("Connexion au serveur impossible.");
         },
         none},
        {QStringLiteral("banner_finishing_work"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             // The guard holds the install back, so install() leaves the banner waiting for work
             // to finish.
             f.guard.holding = true;
         },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) {
             invoke(window, "updateGateModel", "install");
         }},
        {QStringLiteral("banner_installing"), AppPhase::Ready,
         [release](UpdateFixture &f) { f.script.latest = release(QStringLiteral("0.3.87"), 94); },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) {
             // Same as the scene before it, but nothing holds the install back, so the banner goes
             // on to installing.
             invoke(window, "updateGateModel", "install");
         }},
        {QStringLiteral("banner_orders_waiting"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             f.script.latest = release(QStringLiteral("0.3.87"), 94);
             // The guard reports two unsent orders, the reason the banner shows for not
             // installing.
             f.guard.held.unsentOrders = 2;
         },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) {
             invoke(window, "updateGateModel", "install");
         }},
        {QStringLiteral("banner_details"), AppPhase::Ready,
         [urgent](UpdateFixture &f) { f.script.latest = urgent(45); },
         [invoke](QQuickWindow &window, UpdateServices &, UpdateFixture &) {
             // Opens the details of the urgent release from the banner.
             invoke(window, "updateDetails", "open");
         }},
        {QStringLiteral("updates_screen"), AppPhase::Ready, screenScript, openScreen},
        {QStringLiteral("updates_screen_downloading"), AppPhase::Ready,
         [history](UpdateFixture &f) {
             // The same history, but nothing downloaded yet, so installLatest starts a download
             // that stays held at 37 %.
             history(f);
             f.script.progressSteps = {0.37};
             f.script.holdDownloads = true;
         },
         [invoke](QQuickWindow &window, UpdateServices &updates, UpdateFixture &) {
             // The settle before the call lets the screen's model be created, so findChild can
             // reach it.
             updates.openScreen();
             settle();
             invoke(window, "updatesScreenModel", "installLatest");
         }},
        {QStringLiteral("updates_screen_finishing_work"), AppPhase::Ready,
         [screenScript](UpdateFixture &f) {
             screenScript(f);
             // The release is already downloaded; the guard holds it back, so installPending waits
             // for work to finish.
             f.guard.holding = true;
         },
         [invoke](QQuickWindow &window, UpdateServices &updates, UpdateFixture &) {
             updates.openScreen();
             settle();
             invoke(window, "updatesScreenModel", "installPending");
         }},
        {QStringLiteral("updates_screen_offline"), AppPhase::Ready,
         [release](UpdateFixture &f) {
             // Both the check and the history fail, while a downloaded 0.3.87 is still listed, so
             // the screen shows it while offline.
             f.script.checkFailure = QStringLiteral("offline");
             f.script.historyFailure = QStringLiteral("offline");
             f.script.artifacts = {f.artifactOf(release(QStringLiteral("0.3.87"), 94))};
         },
         openScreen},
        {QStringLiteral("updates_screen_delete"), AppPhase::Ready, screenScript,
         [](QQuickWindow &window, UpdateServices &updates, UpdateFixture &) {
             updates.openScreen();
             settle();
             // Asks to delete the first downloaded update; the confirmation stays open for the
             // picture.
             QMetaObject::invokeMethod(window.findChild<QObject *>(QStringLiteral("updatesScreenModel")),
                                       "requestDelete", Q_ARG(int, 0));
         }},
    };
}

// Writes the update pictures; returns how many, or -1 on failure.
int renderUpdateScenes(const QString &outDir, ScriptedController &controller, ShellViewModel &shell, WaiterApi &api,
                       SessionStore &session)
{
    // Counted here, since each scene has its own PageRenderer whose count is thrown away.
    int written = 0;
    for (const QString &locale : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        // The scene list is rebuilt for each locale; its lambdas hold no state between scenes.
        for (const UpdateScene &scene : updateScenes()) {
            // A new fixture per scene, declared before the engine so it is destroyed after it: the
            // engine and the services it holds go first.
            UpdateFixture fixture;
            scene.script(fixture);
            // No automatic downloads (the screen shows the available update), window 02:00-05:00.
            const QJsonObject settings{
                {"auto_update_enabled", false}, {"update_window_start", "02:00"}, {"update_window_end", "05:00"}};
            // Banner scenes get an empty updates object; only the updates_screen scenes get the
            // settings above.
            const bool automatic = !scene.name.startsWith(QLatin1String("updates_screen"));
            controller.update({.phase = scene.phase,
                               .restaurant = demoRestaurant(),
                               .locale = locale,
                               .updates = automatic ? QJsonObject() : settings});
            // A fresh engine per scene, so the update services are installed with this scene's
            // fixture environment and go away with it at the end of the pass.
            QQmlApplicationEngine engine;
            TaveloApplication::prepareEngine(engine, shell);
            ScreenServices::install(engine, controller, api, session);
            UpdateServices *updates = UpdateServices::install(engine, fixture.environment);
            engine.load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
            auto *window = engine.rootObjects().isEmpty()
                ? nullptr
                : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
            // Returning here leaves the pictures written so far on disk; main then reports a
            // failure.
            if (!window)
                return -1;
            window->show();
            settle();
            scene.act(*window, *updates, fixture);
            settle();
            // A renderer made for this window alone; grab() decides the file name from the scene
            // name and locale.
            if (!PageRenderer(*window, outDir).grab(scene.name, locale))
                return -1;
            ++written;
            // Whatever the scene left waiting ends before the scripted services go away.
            fixture.guard.release();
            // Lets held downloads end as well, after the guard, so no scripted download is still
            // running when the engine is destroyed.
            fixture.script.finishDownloads();
            settle();
        }
    }
    return written;
}

#endif

// Seeds the print queue with failed tickets of two printers and a paper warning of a third
// (or takes them away), and tells the screens.
void showPrintFailures(MemorySecureStore &store, bool shown)
{
    // Left empty when the failures are taken away, which stores an empty queue and so clears the
    // jobs written before.
    QJsonArray jobs;
    if (shown) {
        const auto failed = [](const QString &id, const QString &printer, quint16 port, const QString &error) {
            PrintJob job;
            job.id = id;
            job.type = PrintJobType::Preparation;
            job.createdAt = QDateTime::currentDateTime();
            job.payload =
                QJsonObject{{"order", QJsonObject{{"reference", "CMD-0042"}}},
                            {"printer", QJsonObject{{"name", printer}, {"host", "127.0.0.1"}, {"port", port}}},
                            {"restaurant_name", "Café Atlas"}};
            job.status = PrintJobStatus::Failed;
            job.attempts = 1;
            job.lastError = error;
            return job.toJson();
        };
        // The two failed printers differ by name, port and error: 9101 is out of paper, 9102
        // cannot be reached.
        jobs.append(failed(QStringLiteral("1-0"), QStringLiteral("Cuisine"), 9101, QStringLiteral("Plus de papier.")));
        jobs.append(
            failed(QStringLiteral("1-1"), QStringLiteral("Bar"), 9102, QStringLiteral("Imprimante inaccessible.")));
    }
    // Written as compact JSON under the queue service's own key, in the store that main's session
    // store also uses.
    store.setValue(QString::fromLatin1(PrintQueueService::kQueueKey),
                   QString::fromUtf8(QJsonDocument(jobs).toJson(QJsonDocument::Compact)));
    // The third printer is reported through its network key (host and port 9103), near the end of
    // its paper while shown and Ready once cleared.
    PrinterConditions::instance().report(QStringLiteral("network:127.0.0.1:9103"), QStringLiteral("Caisse"),
                                         shown ? PrinterCondition::PaperNearEnd : PrinterCondition::Ready);
    // Tells the screens that the queue changed, so they read the store again instead of waiting
    // for a job of their own.
    PrintQueueEvents::instance().notifyChanged();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Drops the program name, so what is left is switches and the output folder.
    QStringList arguments = app.arguments().mid(1);
    // removeAll() takes the switch out wherever it stands and returns how many were found.
    if (arguments.removeAll(QStringLiteral("--check-accessibility")) > 0)
        PageRenderer::checkAccessibility();
    QSize windowSize;
    // The switch is used only when a value follows it; both are then removed, even when the value
    // does not split into two parts.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < arguments.size()) {
        // "1280x800" splits into "1280" and "800" and gives QSize(1280, 800); "1280" alone gives
        // one part and leaves windowSize invalid.
        const QStringList parts = arguments.at(at + 1).split(QLatin1Char('x'));
        if (parts.size() == 2)
            windowSize = QSize(parts.at(0).toInt(), parts.at(1).toInt());
        arguments.remove(at, 2);
    }
    // The first argument left is the output folder; with none, pictures go to "page-renders" under
    // the working directory.
    const QString outDir = arguments.isEmpty() ? QStringLiteral("page-renders") : arguments.constFirst();
    // mkpath() also makes any missing parent folders; its result is not checked, a failure shows
    // up when the first grab fails.
    QDir().mkpath(outDir);

    // One in-memory store for the session and the print queue, which showPrintFailures and the
    // printing pages write to.
    MemorySecureStore store;
    SessionStore session(store);
    DemoWaiterApi api(AppConfig(QStringLiteral("http://127.0.0.1:9")), session);
    // The pages never reach the offline files; they still must not land in the user's documents.
    const QTemporaryDir documents;
    // Both paths point at the temporary folder.
    const FixedPaths paths(documents.path(), documents.path());
    OfflineStore offline(paths);
    const SystemClock clock;
    ScriptedController controller(session, api, offline, clock);
    // The shell view model is also reused by renderUpdateScenes for each of its own engines.
    ShellViewModel shell(controller, QStringLiteral("http://127.0.0.1:9"));
    QQmlApplicationEngine engine;
    TaveloApplication::prepareEngine(engine, shell);
    // Kept for the printing pages, which need the services installed on this engine.
    ScreenServices *services = ScreenServices::install(engine, controller, api, session);
    engine.load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        QTextStream(stderr) << "render_pages: the main view could not be created\n";
        return 1;
    }
    // A value that is not a number becomes 0: "abcx600" gives QSize(0, 600), which is valid but
    // empty, so the shell's own size is kept.
    if (windowSize.isValid() && !windowSize.isEmpty())
        window->resize(windowSize);
    window->show();
    PageRenderer renderer(*window, outDir);

    const DemoFloor floor = demoFloor();
    // The four phases of the shell in the order they are drawn; each one's picture is named by its
    // string.
    const QList<QPair<AppPhase, QString>> pages{{AppPhase::Loading, QStringLiteral("loading")},
                                                {AppPhase::Pairing, QStringLiteral("pairing")},
                                                {AppPhase::Login, QStringLiteral("login")},
                                                {AppPhase::Ready, QStringLiteral("home")}};
    for (const QString &locale : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        for (const auto &[phase, name] : pages) {
            // Every phase is given the full demo state, so each page shows the same manager,
            // restaurant and floor.
            controller.update({.phase = phase,
                               .waiter = demoManager(),
                               .restaurant = demoRestaurant(),
                               .tables = floor.tables,
                               .menus = floor.menus,
                               .locale = locale,
                               .waiterShowOrderSentConfirmation = true,
                               .waiterConfirmCartLeave = true,
                               .online = true});
            settle();
            if (!renderer.grab(name, locale))
                return 1;
        }
        // Offline with two orders waiting: the status row and the banner.
        controller.update({.online = false, .pendingCount = 2});
        settle();
        if (!renderer.grab(QStringLiteral("home_offline"), locale))
            return 1;
        controller.update({.online = true, .pendingCount = 0});
        // Two printers whose tickets did not print, a third one running low on paper.
        showPrintFailures(store, true);
        // Waits the notice view model's own settle time plus 300 ms, so the notice is drawn before
        // the grab.
        settle(PrintNoticeViewModel::kSettleMs + 300);
        // The result is kept so the failures are cleared before main can return; the second settle
        // lets the notice go away.
        const bool noticeDrawn = renderer.grab(QStringLiteral("home_print_failures"), locale);
        showPrintFailures(store, false);
        settle(PrintNoticeViewModel::kSettleMs + 300);
        if (!noticeDrawn)
            return 1;
        // Skipped when there are no menus, since the order screens tap products by index.
        if (!floor.menus.isEmpty() && !renderOrderScreens(renderer, locale)) {
            QTextStream(stderr) << "render_pages: the order screens could not be drawn\n";
            return 1;
        }
        // Back to a fresh home screen for the next language.
        controller.update({.phase = AppPhase::Login});
        settle();
    }
    // Drawn once for both languages, after the first pages; the lambda switches the shell to Ready
    // in the locale the printing pages ask for.
    const int printing = renderPrintingPages(
        engine, *services, store,
        [&controller](const QString &locale) {
            controller.update({.phase = AppPhase::Ready, .restaurant = demoRestaurant(), .locale = locale});
        },
        outDir);
    if (printing < 0)
        return 1;
    // After the printing pages: the start-with-Windows switch of the profile tab has its
    // stand-in by now, so nothing of this machine's own start-up entries is read.
    for (const QString &locale : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        // Passing through Login first resets the shell before it is set Ready again for the tabs.
        controller.update({.phase = AppPhase::Login});
        settle();
        controller.update({.phase = AppPhase::Ready,
                           .waiter = demoManager(),
                           .restaurant = demoRestaurant(),
                           .tables = floor.tables,
                           .menus = floor.menus,
                           .locale = locale,
                           .online = true});
        settle();
        if (!renderOrdersAndProfile(renderer, offline, locale)) {
            QTextStream(stderr) << "render_pages: the orders and profile tabs could not be drawn\n";
            return 1;
        }
    }
    // The printing pages are added separately: they are not counted by this renderer.
    int written = renderer.written() + printing;
#ifdef TAVELO_RENDER_UPDATES
    const int updatePictures = renderUpdateScenes(outDir, controller, shell, api, session);
    if (updatePictures < 0) {
        QTextStream(stderr) << "render_pages: the update pictures could not be made\n";
        return 1;
    }
    written += updatePictures;
#endif
    QTextStream(stdout) << written << " pages written\n";
    // Findings are listed even when every picture was written; the exit code is then 2, which sets
    // them apart from a drawing failure, which returns 1.
    bool fit = true;
    if (!PageRenderer::unnamedControls().isEmpty()) {
        QTextStream(stderr) << "render_pages: controls without an accessible name:\n  "
                            << PageRenderer::unnamedControls().join(QStringLiteral("\n  ")) << "\n";
        fit = false;
    }
    if (!PageRenderer::smallTapTargets().isEmpty()) {
        QTextStream(stderr) << "render_pages: tap targets smaller than 44 × 44:\n  "
                            << PageRenderer::smallTapTargets().join(QStringLiteral("\n  ")) << "\n";
        fit = false;
    }
    if (!fit)
        return 2;
    return 0;
}
