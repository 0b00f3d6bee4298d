// The print queue drains itself: tickets an earlier run left waiting print once the terminal
// has started, and pending tickets print when the terminal comes back online; failed ones wait
// for a retry.

#include "guarded_test_main.h"
#include "screen_fixture.h"

#include "../printing/fixed_clock.h"
#include "../printing/flush_waiting.h"
#include "../printing/scripted_printer_transport.h"
#include "ui/print_queue_drain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

PrintJob drainJob(const QString &id, const QString &host, PrintJobStatus status)
{
    PrintJob made;
    made.id = id;
    made.type = PrintJobType::Preparation;
    made.createdAt = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    made.payload = QJsonObject{{"order",
                                QJsonObject{{"reference", "CMD-" + id},
                                            {"items", QJsonArray{QJsonObject{{"name", "Tajine"}, {"quantity", 1}}}}}},
                               {"printer", QJsonObject{{"name", "Cuisine"}, {"host", host}, {"port", 9100}}},
                               {"restaurant_name", "Le Port"}};
    made.status = status;
    if (status == PrintJobStatus::Failed)
        made.lastError = QStringLiteral("Imprimante inaccessible.");
    return made;
}

} // namespace

class TestPrintQueueDrain : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    std::shared_ptr<ScriptedPrinterTransport> m_transport;

    void seed(const QList<PrintJob> &jobs)
    {
        QJsonArray array;
        for (const PrintJob &queued : jobs)
            array.append(queued.toJson());
        m_f->store.setValue(PrintQueueService::kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson()));
    }
    PrintQueuePrinters printers() const
    {
        const std::shared_ptr<ScriptedPrinterTransport> transport = m_transport;
        return PrintQueuePrinters{
            [transport]() -> std::shared_ptr<PrinterTransport> { return transport; },
            std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC), QTimeZone::utc())};
    }
    // Lets whatever the drain started run to its end.
    static void settle()
    {
        QTest::qWait(50);
        waitForFlushToEnd();
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ScreenFixture<>>();
        m_transport = std::make_shared<ScriptedPrinterTransport>();
    }
    void cleanup()
    {
        waitForFlushToEnd();
        m_f.reset();
    }

    // Once the start-up has decided, what an earlier run left pending or printing goes out;
    // a queue of failed jobs alone waits for a retry.
    void startUpPrintsWhatWaits_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("printed");
        QTest::newRow("pending") << int(PrintJobStatus::Pending) << true;
        QTest::newRow("left printing by a run that stopped") << int(PrintJobStatus::Printing) << true;
        QTest::newRow("failed") << int(PrintJobStatus::Failed) << false;
    }
    void startUpPrintsWhatWaits()
    {
        QFETCH(int, status);
        QFETCH(bool, printed);
        seed({drainJob("1", "10.0.0.1", static_cast<PrintJobStatus>(status))});
        PrintQueueDrain drain(m_f->controller, m_f->session, printers());
        settle();
        QVERIFY(m_transport->deliveries().isEmpty()); // still loading

        m_f->controller.update({.phase = AppPhase::Login, .online = false});
        settle();
        QCOMPARE(m_transport->hosts(), printed ? QStringList{"10.0.0.1"} : QStringList());

        // Later changes of the state print nothing more by themselves.
        m_f->controller.update({.phase = AppPhase::Ready});
        settle();
        QCOMPARE(m_transport->deliveries().size(), printed ? 1 : 0);
    }

    void backOnlinePrintsWhatWaits()
    {
        m_f->controller.update({.phase = AppPhase::Ready, .online = false});
        PrintQueueDrain drain(m_f->controller, m_f->session, printers());
        settle();
        QVERIFY(m_transport->deliveries().isEmpty());

        // Queued while offline, by a flush whose printer did not answer.
        seed({drainJob("1", "10.0.0.1", PrintJobStatus::Pending), drainJob("2", "10.0.0.2", PrintJobStatus::Failed)});
        m_f->controller.update({.busy = true}); // still offline: nothing
        settle();
        QVERIFY(m_transport->deliveries().isEmpty());

        m_f->controller.update({.online = true});
        settle();
        // Every flush tries the whole queue, the failed job too.
        QCOMPARE(m_transport->hosts(), QStringList({"10.0.0.1", "10.0.0.2"}));

        m_f->controller.update({.busy = false}); // online already: nothing new
        settle();
        QCOMPARE(m_transport->deliveries().size(), 2);
    }
};

TAVELO_TEST_MAIN(TestPrintQueueDrain)
#include "test_print_queue_drain.moc"
