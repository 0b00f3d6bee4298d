// Printing on a bad day, end to end through the order screen's view-models, the reference
// backend and virtual printers on 127.0.0.1: orders sent while tickets still print, printers
// that keep their connection open, a printer out of paper that the notice offers to retry,
// the "auto" preparation mode, and an item named in Arabic on the kitchen ticket.

#include "guarded_test_main.h"
#include "printed_tickets.h"
#include "send_from_screen.h"
#include "terminal_with_printers.h"

#include "printing/print_queue_service.h"
#include "printing/printer_conditions.h"
#include "ui/cart_view_model.h"
#include "ui/order_handle.h"
#include "ui/order_view_model.h"
#include "ui/print_notice_view_model.h"

#include <QJsonArray>

#include <functional>

using namespace e2e;

namespace {

bool badDayWaitUntil(const std::function<bool()> &condition)
{
    return printedtickets::waitUntil(condition, kWaitMs);
}

constexpr int kHotDrinks = 10; // the bar's
const QString kCoffee = QStringLiteral("Café noir");

// The screens' printers with a longer grace for printers that keep their connection open, so
// that a flush surely lasts while the next order goes out.
std::unique_ptr<ScreenServices> screensWithGrace(Terminal &terminal, std::chrono::milliseconds grace)
{
    auto services = screensOf(terminal);
    const auto transport = [grace] {
        auto made = std::make_shared<PrinterTransport>(nullptr, nullptr, kPrinterTimeout, kPrinterTimeout);
        made->setCloseGrace(grace);
        made->setStatusTimeout(kPrinterTimeout);
        return made;
    };
    services->setPrinters(PrintQueuePrinters{transport, std::make_shared<SystemClock>()});
    return services;
}

QList<PrintJob> queued(ScreenServices &services)
{
    return runSync(PrintQueueService(services.session(), services.printers()).jobs(), kWaitMs);
}

} // namespace

class TestPrintingBadDayE2e : public QObject
{
    Q_OBJECT

    PrintingShift m_shift;

    // Sends one item from the order screen; the order once its tickets are queued and their
    // flush started.
    WaiterOrder sendFromScreen(int category, const QString &label, const QVariant &table = QVariant(3),
                               const QString &serviceMode = QString())
    {
        return e2e::sendFromScreen(*m_shift.services, category, label, table, serviceMode).order;
    }

private slots:
    void init() { PrinterConditions::instance().clear(); }
    void cleanup()
    {
        m_shift.stop();
        PrinterConditions::instance().clear();
    }

    // The second order goes out while the first one's tickets still print (its printers keep
    // the connection open, and the terminal waits a while for them to close): both orders'
    // tickets print, each once, without anyone asking again, and none is reported failed.
    void ordersSentWhileTicketsPrintAllPrintOnce()
    {
        QVERIFY(m_shift.start(QStringLiteral("1111")));
        m_shift.kitchen->setMode(VirtualPrinterServer::Mode::KeepOpen);
        m_shift.bar->setMode(VirtualPrinterServer::Mode::KeepOpen);
        m_shift.services = screensWithGrace(*m_shift.terminal, std::chrono::seconds(3));

        const WaiterOrder first = sendFromScreen(kDishes, kTajine);
        QVERIFY2(PrintQueueService::flushInProgress(), "the first order's tickets printed before the second order");
        const WaiterOrder second = sendFromScreen(kHotDrinks, kCoffee, QVariant(4));
        QVERIFY(PrintQueueService::flushInProgress());

        QVERIFY(
            badDayWaitUntil([this] { return m_shift.kitchen->jobs().size() == 1 && m_shift.bar->jobs().size() == 1; }));
        waitForFlushToEnd(kWaitMs);
        QVERIFY2(m_shift.kitchen->jobs().first().transcript().contains(first.reference),
                 qPrintable(m_shift.kitchen->jobs().first().transcript()));
        QVERIFY2(m_shift.bar->jobs().first().transcript().contains(second.reference),
                 qPrintable(m_shift.bar->jobs().first().transcript()));
        QCOMPARE(m_shift.kitchen->jobs().size(), 1);
        QCOMPARE(m_shift.bar->jobs().size(), 1);
        QVERIFY(queued(*m_shift.services).isEmpty());
        // They kept their side open: the tickets were delivered all the same.
        QCOMPARE(m_shift.kitchen->heldOpenCount(), 1);
        QCOMPARE(m_shift.bar->heldOpenCount(), 1);
    }

    // A printer that never closes its side first gets every ticket once, none reported failed.
    void keptOpenPrinterPrintsEveryTicketOnce()
    {
        QVERIFY(m_shift.start(QStringLiteral("1111")));
        m_shift.kitchen->setMode(VirtualPrinterServer::Mode::KeepOpen);
        QStringList references;
        for (const int table : {3, 4, 6})
            references.append(sendFromScreen(kDishes, kTajine, QVariant(table)).reference);
        QVERIFY(badDayWaitUntil([this] { return m_shift.kitchen->jobs().size() == 3; }));
        waitForFlushToEnd(kWaitMs);
        for (int i = 0; i < references.size(); ++i)
            QVERIFY(m_shift.kitchen->jobs().at(i).transcript().contains(references.at(i)));
        QCOMPARE(m_shift.kitchen->connectionCount(), 3);
        QVERIFY(queued(*m_shift.services).isEmpty());
    }

    // Out of paper: the job is not sent, it fails with the reason, every waiter sees the notice;
    // once the printer has paper again, "Réessayer" on the notice prints it once.
    void printerOutOfPaperIsRetriedFromTheNotice()
    {
        QVERIFY(m_shift.start(QStringLiteral("2222"))); // a waiter, without the print queue right
        m_shift.kitchen->setMode(VirtualPrinterServer::Mode::PaperEnd);
        PrintNoticeViewModel notice;
        notice.setServices(m_shift.services.get());
        QVERIFY(!notice.queueLinkVisible());

        const WaiterOrder order = sendFromScreen(kDishes, kTajine);
        waitForFlushToEnd(kWaitMs);
        const QList<PrintJob> left = queued(*m_shift.services);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().status, PrintJobStatus::Failed);
        QCOMPARE(left.first().lastError.value_or(QString()), QStringLiteral("Plus de papier."));
        QCOMPARE(m_shift.kitchen->jobs().size(), 0);
        QCOMPARE(m_shift.kitchen->lostJobCount(), 0); // nothing buried in the stopped printer

        QVERIFY(badDayWaitUntil([&notice] { return notice.shown(); }));
        QVERIFY(notice.failures());
        QCOMPARE(notice.rows().size(), 1);
        QCOMPARE(notice.rows().first().toMap().value("line").toString(),
                 QStringLiteral("Cuisine : ") + AppStrings::of("fr").printerPaperEnd());

        m_shift.kitchen->setMode(VirtualPrinterServer::Mode::Accept); // paper loaded
        notice.retry();
        QVERIFY(badDayWaitUntil([this] { return m_shift.kitchen->jobs().size() == 1; }));
        QVERIFY(badDayWaitUntil([&notice] { return !notice.shown(); }));
        waitForFlushToEnd(kWaitMs);
        QCOMPARE(m_shift.kitchen->jobs().size(), 1);
        QVERIFY(m_shift.kitchen->jobs().first().transcript().contains(order.reference));
        QVERIFY(queued(*m_shift.services).isEmpty());
    }

    // "Automatique (serveur)" sends the order as printed by the terminal: it prints.
    void autoModePrintsTheKitchenTicket()
    {
        QVERIFY(m_shift.start(QStringLiteral("1111")));
        runSync(m_shift.terminal->session().setPreparationPrintMode(QStringLiteral("auto")), kWaitMs);
        const WaiterOrder order = sendFromScreen(kDishes, kTajine, QVariant(), QStringLiteral("takeaway"));
        QVERIFY(badDayWaitUntil([this] { return m_shift.kitchen->jobs().size() == 1; }));
        const QString ticket = m_shift.kitchen->jobs().first().transcript();
        QVERIFY2(ticket.contains(order.reference), qPrintable(ticket));
        // A take-away: the kitchen reads what to pack.
        QVERIFY2(ticket.contains(QStringLiteral("A EMPORTER")), qPrintable(ticket));
    }

    // An item named in Arabic only: its line on the kitchen ticket is a picture where the name
    // belongs, the rest of the ticket text.
    void arabicItemIsDrawnOnTheKitchenTicket()
    {
        const QString arabic = QString::fromUtf8("طاجين الدجاج بالزيتون");
        const auto arabicTajine = [&arabic](QJsonObject &seed) {
            QJsonArray menus = seed.value("menus").toArray();
            for (qsizetype m = 0; m < menus.size(); ++m) {
                QJsonObject menu = menus.at(m).toObject();
                QJsonArray categories = menu.value("categories").toArray();
                for (qsizetype c = 0; c < categories.size(); ++c) {
                    QJsonObject category = categories.at(c).toObject();
                    QJsonArray items = category.value("items").toArray();
                    for (qsizetype i = 0; i < items.size(); ++i) {
                        QJsonObject item = items.at(i).toObject();
                        if (item.value("id").toInt() == 121) {
                            item.insert("name", arabic);
                            item.insert("names", QJsonObject{{"fr", arabic}, {"ar", arabic}});
                            items.replace(i, item);
                        }
                    }
                    category.insert("items", items);
                    categories.replace(c, category);
                }
                menu.insert("categories", categories);
                menus.replace(m, menu);
            }
            seed.insert("menus", menus);
        };
        QVERIFY(m_shift.start(QStringLiteral("1111"), arabicTajine));
        const WaiterOrder order = sendFromScreen(kDishes, arabic);
        QVERIFY(badDayWaitUntil([this] { return m_shift.kitchen->jobs().size() == 1; }));
        const PrintedJob ticket = m_shift.kitchen->jobs().first();
        const QString transcript = ticket.transcript();
        QCOMPARE(transcript.count(QStringLiteral("[IMAGE")), 1);
        QVERIFY2(printedtickets::ticketLines(ticket).isEmpty(), qPrintable(transcript)); // no "1x " left bare
        QVERIFY2(transcript.contains(order.reference), qPrintable(transcript));
        QVERIFY2(transcript.contains(QStringLiteral("Bon service")), qPrintable(transcript));
    }
};

TAVELO_TEST_MAIN(TestPrintingBadDayE2e)
#include "test_printing_bad_day_e2e.moc"
