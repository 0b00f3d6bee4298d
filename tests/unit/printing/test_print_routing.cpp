/*
 * Tests how kitchen tickets and cash receipts become print jobs: which server printers each order
 * line goes to, what each stored job carries, which print modes print on this terminal, and how
 * missing printers and storage failures are reported. init gives each test a fresh
 * PrintQueueFixture. A test sets the server printer list and, when it inspects stored jobs, pauses
 * the queue first. It then calls PreparationPrinting or CashReceiptPrinting through the fixture's
 * routing and waits for the flush to end. With the queue running, jobs go out through the
 * fixture's fake transport and the store ends up empty.
 */
#include "guarded_test_main.h"
#include "print_queue_fixture.h"

#include "models/restaurant_info.h"
#include "printing/label_printer_settings.h"
#include "printing/ticket_text.h"
#include "ui/cash_receipt_printing.h"
#include "ui/preparation_printing.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Builds a preparation printer entry from a name, a host and is_preparation true.
// QJsonObject::insert replaces existing keys, so changes can add category_ids, item_ids or port,
// and can also turn the flag off, as {"is_preparation", false} does.
QJsonObject kitchenPrinter(const QString &host, const QJsonObject &changes = {})
{
    QJsonObject printer{{"name", "Cuisine " + host}, {"host", host}, {"is_preparation", true}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        printer.insert(it.key(), it.value());
    return printer;
}

// Has no is_preparation key, only a usage that defaults to "receipt". Tests pass a padded "
// receipt " or "kitchen" to show how receipt routing reads usage.
QJsonObject receiptPrinter(const QString &host, const QString &usage = QStringLiteral("receipt"))
{
    return QJsonObject{{"name", "Caisse " + host}, {"host", host}, {"usage", usage}};
}

// "host: line, line" for every queued job, in queue order.
QStringList routedLines(const QList<PrintJob> &jobs)
{
    QStringList result;
    for (const PrintJob &job : jobs) {
        const QString host = job.payload.value("printer").toObject().value("host").toString();
        result.append(host + ": " + PrintQueueFixture::itemNames(job.payload).join(", "));
    }
    return result;
}

// Fills every connection field, whatever the connection, so localPrinterTakesEverything can check
// which of them reach the job's printer entry. The host set here comes out empty there; the
// Bluetooth address and Windows printer come out as set.
LabelPrinterSettings localSettings(const QString &connection)
{
    LabelPrinterSettings settings;
    settings.connection = connection;
    settings.width = 576;
    settings.host = QStringLiteral("10.9.9.9"); // not used by a local connection
    settings.bluetoothAddress = QStringLiteral("00:11:22:33:44:55");
    settings.windowsPrinter = QStringLiteral("POS-80");
    // Only a USB connection gets a device; for the other connections usb_device is expected to be
    // null.
    if (connection == QLatin1String("usb"))
        settings.usbDevice = UsbPrinterDevice{7, 1208, 514, QStringLiteral("TM-T20"), QStringLiteral("Epson")};
    return settings;
}

} // namespace

class TestPrintRouting : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintQueueFixture> f;

    // Runs preparation routing to completion with the fixture's order and waits for the queue
    // flush to end, so deliveries and messages are final before the test asserts. The state
    // defaults to the fixture's.
    void routePreparation(const AppState &state = PrintQueueFixture::appState())
    {
        runSync(PreparationPrinting::printPreparationTickets(f->routing(), state, PrintQueueFixture::order()));
        waitForFlushToEnd();
    }
    // Same as routePreparation for cash receipts, always with the payment method "card".
    void routeReceipts(const AppState &state = PrintQueueFixture::appState())
    {
        runSync(CashReceiptPrinting::printCashReceipts(f->routing(), state, PrintQueueFixture::order(), "card"));
        waitForFlushToEnd();
    }
    // The id stem of the first job: every job of one request shares it.
    static QString stemOf(const QList<PrintJob> &jobs) { return jobs.first().id.section('-', 0, 0); }

private slots:
    // A fresh fixture per test, so stored jobs, messages and deliveries never carry over from an
    // earlier test.
    void init() { f = std::make_unique<PrintQueueFixture>(); }
    void cleanup()
    {
        // Waits for any flush the test started to end before the fixture it works on is destroyed.
        waitForFlushToEnd();
        f.reset();
    }

    // Preparation tickets.

    void preparationJobsHoldTheirPrintersLines_data()
    {
        // The server's printer list and the expected "host: lines" of the stored jobs, in queue
        // order.
        QTest::addColumn<QJsonArray>("printers");
        QTest::addColumn<QStringList>("routed");

        // All five line names of the fixture's order, in order. An unrestricted printer lists
        // every one of them.
        const QString everything = "Tajine, The menthe, Couscous, Pain, Jus";
        QTest::newRow("unrestricted printer gets every line")
            << QJsonArray{kitchenPrinter("10.0.0.1")} << QStringList{"10.0.0.1: " + everything};
        // Category 3 holds Tajine and Couscous in the fixture's order.
        QTest::newRow("category 3 only") << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}})}
                                         << QStringList{"10.0.0.1: Tajine, Couscous"};
        // A printer with both lists takes each line that matches either list. Category 5 gives The
        // menthe and item 12 gives Couscous, and they are kept in the order's line order.
        QTest::newRow("category or item")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{5}}, {"item_ids", QJsonArray{12}}})}
            << QStringList{"10.0.0.1: The menthe, Couscous"};
        // Item ids still select a line whose item is in no category here: item 99 gives Jus.
        QTest::newRow("item of no menu") << QJsonArray{kitchenPrinter("10.0.0.1", {{"item_ids", QJsonArray{99}}})}
                                         << QStringList{"10.0.0.1: Jus"};
        // Each printer gets its own job in list order. The unrestricted third printer prints
        // everything again, so one line can go to several printers.
        QTest::newRow("kitchen, bar and pass")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}}),
                          kitchenPrinter("10.0.0.2", {{"category_ids", QJsonArray{5}}}), kitchenPrinter("10.0.0.3")}
            << QStringList{"10.0.0.1: Tajine, Couscous", "10.0.0.2: The menthe", "10.0.0.3: " + everything};
        QTest::newRow("same host and port: the first wins")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"port", 9100}, {"category_ids", QJsonArray{3}}}),
                          kitchenPrinter(" 10.0.0.1 ", {{"category_ids", QJsonArray{5}}})}
            << QStringList{"10.0.0.1: Tajine, Couscous"};
        // Here the ports differ (no port versus 9101), so the same host gets two separate jobs.
        QTest::newRow("same host, other port")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}}),
                          kitchenPrinter("10.0.0.1", {{"port", 9101}, {"category_ids", QJsonArray{5}}})}
            << QStringList{"10.0.0.1: Tajine, Couscous", "10.0.0.1: The menthe"};
        // A false flag, a receipt printer without the flag, and a host that is blank after
        // trimming are all skipped. Only the category 5 printer remains.
        QTest::newRow("unmarked and hostless printers are no targets")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"is_preparation", false}}), receiptPrinter("10.0.0.4"),
                          kitchenPrinter("  "), kitchenPrinter("10.0.0.2", {{"category_ids", QJsonArray{5}}})}
            << QStringList{"10.0.0.2: The menthe"};
        // Category 42 matches no line, so that printer gets no job. Item 21 is The menthe.
        QTest::newRow("printer that selects nothing gets no job")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{42}}}),
                          kitchenPrinter("10.0.0.2", {{"item_ids", QJsonArray{21}}})}
            << QStringList{"10.0.0.2: The menthe"};
        // A category_ids that is a string rather than an array is ignored, and the printer stays
        // unrestricted.
        QTest::newRow("ids that are no list select everything")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", "3"}})}
            << QStringList{"10.0.0.1: " + everything};
        // Strings of digits are trimmed and read as ids: " 5 " selects category 5, and "99"
        // selects item 99 (Jus).
        QTest::newRow("ids written as texts of digits count as numbers")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{"3"}}}),
                          kitchenPrinter("10.0.0.2",
                                         {{"category_ids", QJsonArray{" 5 "}}, {"item_ids", QJsonArray{"99"}}})}
            << QStringList{"10.0.0.1: Tajine, Couscous", "10.0.0.2: The menthe, Jus"};
        // String and number ids can be mixed: "3" and 5.0 select both categories.
        QTest::newRow("texts and numbers mixed")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{"3", 5.0}}})}
            << QStringList{"10.0.0.1: Tajine, The menthe, Couscous"};
        // A bar whose list cannot be read must not print the kitchen's dishes.
        QTest::newRow("a list that yields no id selects nothing")
            << QJsonArray{kitchenPrinter("10.0.0.1",
                                         {{"category_ids", QJsonArray{"bar", "3a", QJsonValue::Null, true}}}),
                          kitchenPrinter("10.0.0.2", {{"item_ids", QJsonArray{1e19, -1e300}}}),
                          kitchenPrinter("10.0.0.3", {{"category_ids", QJsonArray{}}})}
            << QStringList{"10.0.0.3: " + everything};
        // An empty category list next to item ids adds nothing, so only the item ids restrict:
        // item 21 gives The menthe.
        QTest::newRow("an empty list of categories with items restricts to the items")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{}}, {"item_ids", QJsonArray{21}}})}
            << QStringList{"10.0.0.1: The menthe"};
    }
    void preparationJobsHoldTheirPrintersLines()
    {
        QFETCH(QJsonArray, printers);
        QFETCH(QStringList, routed);
        f->setServerPrinters(printers);
        // Pausing keeps the jobs in the store, where the test can read them before any delivery.
        f->pauseQueue();
        routePreparation();

        const QList<PrintJob> jobs = f->stored();
        QCOMPARE(routedLines(jobs), routed);
        const WaiterOrder whole = PrintQueueFixture::order();
        for (int i = 0; i < jobs.size(); ++i) {
            const PrintJob &job = jobs.at(i);
            // Ids number the jobs of this request in the order they were appended.
            QCOMPARE(job.id, stemOf(jobs) + "-" + QString::number(i));
            // Each new job is a pending preparation job with no attempts, stamped with the
            // fixture's clock kQueueTestNow.
            QCOMPARE(job.type, PrintJobType::Preparation);
            QCOMPARE(job.status, PrintJobStatus::Pending);
            QCOMPARE(job.attempts, 0);
            QCOMPARE(job.createdAt, kQueueTestNow);
            QCOMPARE(job.payload.value("restaurant_name").toString(), QStringLiteral("Le Port"));
            // Each job's order holds only its printer's lines, with itemsCount recounted. Putting
            // the whole order's items back must reproduce the fixture's order exactly.
            const WaiterOrder order = WaiterOrder::fromJson(job.payload.value("order").toObject());
            QCOMPARE(order.itemsCount, order.items.size());
            QCOMPARE(order.copyWithItems(whole.items), whole); // every other field unchanged
        }
        // The stem reads as an integer no smaller than the creation time in milliseconds times
        // 1000. A clock at 1,000 ms, for example, requires a stem of at least 1,000,000.
        QVERIFY(stemOf(jobs).toLongLong() >= kQueueTestNow.toMSecsSinceEpoch() * 1000);
        // One "queued" message for the whole request, however many jobs it made, in the French
        // texts that the fixture's state yields.
        QCOMPARE(f->messages, QStringList{AppStrings::of("fr").preparationTicketsQueued()});
    }

    void printerEntryGoesWithTheJobUnchanged()
    {
        const QJsonObject printer =
            kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}, {"width", 576}, {"usage_label", "Cuisine"}});
        f->setServerPrinters(QJsonArray{printer});
        f->pauseQueue();
        routePreparation();
        // The payload's printer equals the server entry, keys the router does not use (width,
        // usage_label) included.
        QCOMPARE(f->stored().first().payload.value("printer").toObject(), printer);
    }

    // The kitchen learns what to pack: the service mode goes with every job of a take-away.
    void takeAwayTicketsSaySo_data()
    {
        QTest::addColumn<QString>("serviceMode");
        QTest::addColumn<bool>("takeAway");
        QTest::newRow("take-away") << "takeaway" << true;
        // An empty string stands for a dine-in order, which passes no service mode at all.
        QTest::newRow("dine-in") << QString() << false;
    }
    void takeAwayTicketsSaySo()
    {
        QFETCH(QString, serviceMode);
        QFETCH(bool, takeAway);
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}}),
                                        kitchenPrinter("10.0.0.2", {{"category_ids", QJsonArray{5}}})});
        // Maps the empty row to std::nullopt, so the call for a dine-in order is made with no
        // mode.
        const std::optional<QString> mode = serviceMode.isEmpty() ? std::nullopt : std::optional<QString>(serviceMode);
        runSync(PreparationPrinting::printPreparationTickets(f->routing(), PrintQueueFixture::appState(),
                                                             PrintQueueFixture::order(), mode));
        waitForFlushToEnd();
        // The queue is not paused, so each of the two printers receives one delivery.
        QCOMPARE(f->transport->deliveries().size(), 2);
        for (const auto &delivery : f->transport->deliveries())
            QCOMPARE(delivery.bytes.contains("A EMPORTER"), takeAway);
    }

    void queuedTicketsArePrinted()
    {
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}}),
                                        kitchenPrinter("10.0.0.2", {{"category_ids", QJsonArray{5}}})});
        // The queue runs, so jobs are delivered through the fake transport instead of staying in
        // the store.
        routePreparation();
        // Deliveries follow the order of the server's printer list.
        QCOMPARE(f->transport->hosts(), QStringList({"10.0.0.1", "10.0.0.2"}));
        // The kitchen ticket shows the quantity before the name and leaves out the bar's line.
        QVERIFY(f->transport->deliveries().at(0).bytes.contains("2x Tajine"));
        QVERIFY(!f->transport->deliveries().at(0).bytes.contains("The menthe"));
        // Delivered jobs are removed from the store.
        QVERIFY(f->stored().isEmpty());
    }

    void nothingToRouteIsReported_data()
    {
        QTest::addColumn<QJsonArray>("printers");
        QTest::addColumn<QStringList>("messages");
        // Receipt printers and preparation printers with a blank host count as no preparation
        // printer.
        const QStringList none = {AppStrings::of("fr").noPreparationPrinter()};
        QTest::newRow("no server printer") << QJsonArray() << none;
        QTest::newRow("no preparation printer")
            << QJsonArray{receiptPrinter("10.0.0.4"), kitchenPrinter("", {{"category_ids", QJsonArray{3}}})} << none;
        // A valid preparation printer that takes no line of the order gives neither a job nor a
        // message.
        QTest::newRow("no printer takes a line, silently")
            << QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{42}}})} << QStringList();
    }
    void nothingToRouteIsReported()
    {
        QFETCH(QJsonArray, printers);
        QFETCH(QStringList, messages);
        f->setServerPrinters(printers);
        // Run without pausing: with nothing routed, the test also checks that nothing reached the
        // transport.
        routePreparation();
        QCOMPARE(f->messages, messages);
        QVERIFY(f->stored().isEmpty());
        QVERIFY(f->transport->deliveries().isEmpty());
    }

    void messagesAreInTheScreensLanguage()
    {
        AppState state = PrintQueueFixture::appState();
        // No server printers are set, so routing reports the missing preparation printer in
        // Arabic.
        state.locale = QStringLiteral("ar");
        routePreparation(state);
        QCOMPARE(f->messages, QStringList{AppStrings::of("ar").noPreparationPrinter()});
        // Guards the check above: the Arabic and French texts must differ, or the locale would not
        // have been tested.
        QVERIFY(f->messages.first() != AppStrings::of("fr").noPreparationPrinter());
    }

    void restaurantNameFallsBackToTheAppTitle()
    {
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1")});
        f->pauseQueue();
        AppState state = PrintQueueFixture::appState();
        // Without a restaurant, restaurant_name takes the app title in the state's locale, here
        // English.
        state.restaurant.reset();
        state.locale = QStringLiteral("en");
        routePreparation(state);
        QCOMPARE(f->stored().first().payload.value("restaurant_name").toString(), AppStrings::of("en").appTitle());
    }

    void printModesDecide_data()
    {
        QTest::addColumn<bool>("receipts");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("queued");
        // Each mode is tried for both kinds. "queued" means the ticket is printed by this
        // terminal. No stored value, "local" and an unknown value all print here; "direct" and
        // "agent" never do.
        for (const bool receipts : {false, true}) {
            const char *kind = receipts ? "receipt" : "preparation";
            QTest::addRow("%s, nothing stored", kind) << receipts << QString() << true;
            QTest::addRow("%s, local", kind) << receipts << "local" << true;
            QTest::addRow("%s, unknown reads as local", kind) << receipts << "network" << true;
            // An order goes to the backend with "auto" sent as "local": this terminal prints
            // its tickets. A receipt's mode goes to the backend as stored.
            QTest::addRow("%s, auto", kind) << receipts << "auto" << !receipts;
            QTest::addRow("%s, direct", kind) << receipts << "direct" << false;
            QTest::addRow("%s, agent", kind) << receipts << "agent" << false;
        }
    }
    void printModesDecide()
    {
        QFETCH(bool, receipts);
        QFETCH(QString, mode);
        QFETCH(bool, queued);
        // A null mode (the "nothing stored" rows) leaves the store without a value for that key.
        if (!mode.isNull())
            f->store.setValue(receipts ? SessionStore::kReceiptPrintMode : SessionStore::kPreparationPrintMode, mode);
        // One printer of each kind, so either routing has a target when its mode prints locally.
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1"), receiptPrinter("10.0.0.4")});
        if (receipts)
            routeReceipts();
        else
            routePreparation();

        const QString host = receipts ? "10.0.0.4" : "10.0.0.1";
        // The queue runs, so a job printed here shows up as one delivery to the matching host.
        // Otherwise nothing is delivered.
        QCOMPARE(f->transport->hosts(), queued ? QStringList{host} : QStringList());
        const QStringList queuedMessage = {AppStrings::of("fr").preparationTicketsQueued()};
        // Only preparation routing says that tickets were queued; receipts queue without a
        // message.
        QCOMPARE(f->messages, queued && !receipts ? queuedMessage : QStringList());
    }

    void localPrinterTakesEverything_data()
    {
        QTest::addColumn<bool>("receipts");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("name");
        // Each local connection kind is tried for both kinds, with the name the local printer
        // entry must carry.
        for (const char *connection : {"usb", "bluetooth", "windows"}) {
            const QString path = QString::fromLatin1(connection);
            QTest::addRow("preparation, %s", connection) << false << path << "Préparation (local)";
            QTest::addRow("receipt, %s", connection) << true << path << "Ticket caisse (local)";
        }
    }
    void localPrinterTakesEverything()
    {
        QFETCH(bool, receipts);
        QFETCH(QString, connection);
        QFETCH(QString, name);
        const LabelPrinterSettings settings = localSettings(connection);
        // Once local label printer settings are stored in the session, routing ignores the server
        // printers' selections, as the checks below show.
        runSync(f->session.setLabelPrinterSettings(settings));
        f->setServerPrinters(
            QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}}), receiptPrinter("10.0.0.4")});
        f->pauseQueue();
        if (receipts)
            routeReceipts();
        else
            routePreparation();

        const QList<PrintJob> jobs = f->stored();
        // Exactly one job holds every line of the order, although the server kitchen printer
        // selects only category 3.
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(PrintQueueFixture::itemNames(jobs.first().payload).size(), PrintQueueFixture::order().items.size());
        const QJsonObject device = settings.usbDevice ? settings.usbDevice->toJson() : QJsonObject();
        // The entry built from local settings has an empty host and port 9100, and carries the
        // Bluetooth address and Windows printer whatever the connection.
        const QJsonObject expected{{"name", name},
                                   {"connection", connection},
                                   {"width", 576},
                                   {"host", ""},
                                   {"port", 9100},
                                   {"bluetooth_address", "00:11:22:33:44:55"},
                                   {"usb_device", settings.usbDevice ? QJsonValue(device) : QJsonValue()},
                                   {"windows_printer", "POS-80"}};
        QCOMPARE(jobs.first().payload.value("printer").toObject(), expected);
    }

    // Cash receipts.

    void receiptsGoToEveryReceiptPrinter()
    {
        // The usage is trimmed, so " receipt " counts. A duplicate host is kept here, unlike in
        // preparation routing. Usage "kitchen", a blank host and a kitchen printer with no usage
        // are left out, which leaves 3 targets.
        f->setServerPrinters(QJsonArray{receiptPrinter("10.0.0.4"), receiptPrinter("10.0.0.5", " receipt "),
                                        receiptPrinter("10.0.0.4"), receiptPrinter("10.0.0.6", "kitchen"),
                                        receiptPrinter(" ", "receipt"), kitchenPrinter("10.0.0.1")});
        f->pauseQueue();
        routeReceipts();

        const QList<PrintJob> jobs = f->stored();
        QCOMPARE(routedLines(jobs).size(), 3);
        QStringList hosts;
        for (int i = 0; i < jobs.size(); ++i) {
            const PrintJob &job = jobs.at(i);
            hosts.append(job.payload.value("printer").toObject().value("host").toString());
            QCOMPARE(job.id, stemOf(jobs) + "-" + QString::number(i));
            QCOMPARE(job.type, PrintJobType::Receipt);
            QCOMPARE(job.status, PrintJobStatus::Pending);
            // A receipt carries the whole order, never a split of its lines.
            QCOMPARE(WaiterOrder::fromJson(job.payload.value("order").toObject()), PrintQueueFixture::order());
            QCOMPARE(job.payload.value("currency").toString(), QStringLiteral("EUR"));
            QCOMPARE(job.payload.value("payment_method").toString(), QStringLiteral("card"));
            // The method as the payment sheet names it, in the terminal's language.
            QCOMPARE(job.payload.value("payment_method_label").toString(), AppStrings::of("fr").paymentCard());
            QCOMPARE(job.payload.value("restaurant_name").toString(), QStringLiteral("Le Port"));
        }
        QCOMPARE(hosts, QStringList({"10.0.0.4", "10.0.0.5", "10.0.0.4"}));
        QVERIFY(f->messages.isEmpty());
    }

    void receiptCurrencyWithoutRestaurantIsMad()
    {
        f->setServerPrinters(QJsonArray{receiptPrinter("10.0.0.4")});
        f->pauseQueue();
        AppState state = PrintQueueFixture::appState();
        // Without a restaurant the currency falls back to "MAD".
        state.restaurant.reset();
        routeReceipts(state);
        QCOMPARE(f->stored().first().payload.value("currency").toString(), QStringLiteral("MAD"));
    }

    // The cashier learns that no receipt will come out; with a receipt mode printed by the
    // backend nothing is said.
    void receiptsWithoutPrinterAreReported_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("local") << "local" << QStringList{AppStrings::of("fr").noReceiptPrinter()};
        QTest::newRow("printed by the backend") << "direct" << QStringList();
    }
    void receiptsWithoutPrinterAreReported()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, messages);
        // "direct" is a mode printed by the backend, so its row expects no message.
        f->store.setValue(SessionStore::kReceiptPrintMode, mode);
        // Only a kitchen printer is listed, so there is no receipt target.
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1")});
        routeReceipts();
        QVERIFY(f->stored().isEmpty());
        QVERIFY(f->transport->deliveries().isEmpty());
        QCOMPARE(f->messages, messages);
    }

    // The method's name as the payment sheet shows it: the restaurant's own names, in the
    // terminal's language; cash and card by the terminal's texts; an unlisted code as it is.
    void receiptNamesThePaymentMethod_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("label");
        // For cash the terminal's own text wins over the restaurant's name "Espèces".
        QTest::newRow("cash in French") << "fr"
                                        << "cash" << AppStrings::of("fr").paymentCash();
        QTest::newRow("cash in Arabic") << "ar"
                                        << "cash" << AppStrings::of("ar").paymentCash();
        // A restaurant method with per-language names takes the name for the state's language.
        QTest::newRow("restaurant's method in French") << "fr"
                                                       << "ticket_restaurant"
                                                       << "Ticket restaurant";
        QTest::newRow("restaurant's method in Arabic") << "ar"
                                                       << "ticket_restaurant" << QString::fromUtf8("تذكرة مطعم");
        // A code that is not in the restaurant's list comes out as the code itself.
        QTest::newRow("unlisted code") << "fr"
                                       << "cheque"
                                       << "cheque";
    }
    void receiptNamesThePaymentMethod()
    {
        QFETCH(QString, language);
        QFETCH(QString, method);
        QFETCH(QString, label);
        AppState state = PrintQueueFixture::appState();
        state.locale = language;
        // Two methods: cash has only a name, and ticket_restaurant also has names by language.
        const QJsonObject restaurant{{"name", "Le Port"},
                                     {"currency", "EUR"},
                                     {"payment_methods",
                                      QJsonArray{QJsonObject{{"key", "cash"}, {"name", "Espèces"}},
                                                 QJsonObject{{"key", "ticket_restaurant"},
                                                             {"name", "Ticket restaurant"},
                                                             {"names",
                                                              QJsonObject{{"fr", "Ticket restaurant"},
                                                                          {"ar", QString::fromUtf8("تذكرة مطعم")}}}}}}};
        state.restaurant = RestaurantInfo::fromJson(restaurant);
        // The label is checked directly, then again in the printed receipt below.
        QCOMPARE(CashReceiptPrinting::methodLabel(state, method), label);

        f->setServerPrinters(QJsonArray{receiptPrinter("10.0.0.4")});
        runSync(CashReceiptPrinting::printCashReceipts(f->routing(), state, PrintQueueFixture::order(), method));
        waitForFlushToEnd();
        QCOMPARE(f->transport->deliveries().size(), 1);
        const QByteArray receipt = f->transport->deliveries().first().bytes;
        // When TicketText::needsPicture holds for the label, the label cannot be found as text, so
        // the check is only that the raw code is not printed after "Paiement : ". Otherwise the
        // line must appear, encoded as Windows-1252.
        if (TicketText::needsPicture(label))
            QVERIFY(!receipt.contains("Paiement : " + method.toLatin1())); // drawn, not the code
        else
            QVERIFY(receipt.contains(TicketText::windows1252(QStringLiteral("Paiement : ") + label)));
    }

    void receiptsArePrinted()
    {
        f->setServerPrinters(QJsonArray{receiptPrinter("10.0.0.4")});
        routeReceipts();
        QCOMPARE(f->transport->hosts(), QStringList{"10.0.0.4"});
        // The queue runs, so the receipt is delivered with its "TICKET CAISSE" heading and leaves
        // the store empty.
        QVERIFY(f->transport->deliveries().first().bytes.contains("TICKET CAISSE"));
        QVERIFY(f->stored().isEmpty());
    }

    // Requests made in one millisecond still get distinct ids.
    void idsOfRequestsInTheSameMillisecondDiffer()
    {
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1"), receiptPrinter("10.0.0.4")});
        f->pauseQueue();
        // Three requests in a row under the fixture's fixed clock, each making exactly one job.
        routePreparation();
        routeReceipts();
        routePreparation();
        const QStringList ids = PrintQueueFixture::ids(f->stored());
        QCOMPARE(ids.size(), 3);
        // The set is as large as the list, so no two ids are equal.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    }

    // The tickets of one request are stored together: a failure (or a crash) after the first
    // write can no longer keep the kitchen's ticket and lose the bar's.
    void ticketsOfOneRequestAreStoredTogether()
    {
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1", {{"category_ids", QJsonArray{3}}}),
                                        kitchenPrinter("10.0.0.2", {{"category_ids", QJsonArray{5}}})});
        f->pauseQueue();
        // As the rest of the test shows, one write goes through and the next one fails.
        f->store.failWrites("Trousseau verrouillé.", 1);
        // runSyncExpecting gives an empty result when no SecureStoreException was thrown.
        const auto first = runSyncExpecting<SecureStoreException>(PreparationPrinting::printPreparationTickets(
            f->routing(), PrintQueueFixture::appState(), PrintQueueFixture::order()));
        QVERIFY(!first); // both tickets in the one write that went through
        QCOMPARE(routedLines(f->stored()), QStringList({"10.0.0.1: Tajine, Couscous", "10.0.0.2: The menthe"}));

        // The second request fails on its single write. The store still holds 2 jobs, so neither
        // of its two tickets was written on its own.
        const auto second = runSyncExpecting<SecureStoreException>(PreparationPrinting::printPreparationTickets(
            f->routing(), PrintQueueFixture::appState(), PrintQueueFixture::order()));
        QVERIFY(second);
        QCOMPARE(f->stored().size(), 2); // none of the failed request's tickets
    }

    void storageFailureReachesTheCaller()
    {
        f->setServerPrinters(QJsonArray{kitchenPrinter("10.0.0.1")});
        // Without a count, every write fails.
        f->store.failWrites("Trousseau verrouillé.");
        const auto error = runSyncExpecting<SecureStoreException>(PreparationPrinting::printPreparationTickets(
            f->routing(), PrintQueueFixture::appState(), PrintQueueFixture::order()));
        QVERIFY(error);
        // The exception replaces any message to the user, and the flush is not left marked as in
        // progress.
        QVERIFY(f->messages.isEmpty());
        QVERIFY(!PrintQueueService::flushInProgress());
    }
};

TAVELO_TEST_GUILESS_MAIN(TestPrintRouting)
#include "test_print_routing.moc"
