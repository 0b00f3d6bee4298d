/*
 * Tests of the print queue page: how each queued job becomes a row, which message each flush
 * result gives, and how relaunching, retrying one job, removing, clearing and pausing act on the
 * queue kept in the fixture's store. Each test seeds that store, then opens the page through
 * open(), which spies on its messages. HeldTransport can hold prints in flight, so a flush started
 * here or through a second PrintQueueService stays in progress while the test checks busy states,
 * refusals and reloads. The actions are also refused without the print queue right, and results
 * that arrive after the page closed are dropped.
 */
#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "settings_test_doubles.h"

#include "../printing/fixed_clock.h"
#include "../printing/flush_waiting.h"
#include "i18n/app_strings.h"
#include "run_sync.h"
#include "ui/print_queue_view_model.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A transport that keeps every print waiting until the test lets it through.
class HeldTransport : public ScriptedPrinterTransport
{
public:
    // While true, every send waits. cleanup sets it back to false before waiting for flushes, or a
    // held flush would never end.
    bool held = false;
    // Polls the flag every millisecond, then hands the bytes to the scripted transport, so
    // deliveries, hosts and failHost keep working for held prints.
    QCoro::Task<> send(PrinterAddress address, QByteArray bytes) override
    {
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await ScriptedPrinterTransport::send(address, bytes);
    }
};

// The status is left at its default and the tests set it. Without a reference the order has no
// "reference" key, which gives the bare "Ticket caisse" title in the receipt row.
PrintJob queueJob(const QString &id, PrintJobType type, const QString &host, const QString &reference = QString())
{
    QJsonObject order{{"id", 7}, {"items", QJsonArray{QJsonObject{{"name", "Tajine"}, {"quantity", 1}}}}};
    if (!reference.isEmpty())
        order.insert("reference", reference);
    PrintJob made;
    made.id = id;
    made.type = type;
    made.createdAt = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    const QJsonObject printer{{"name", "Cuisine"}, {"host", host}, {"port", 9100}};
    made.payload = QJsonObject{{"order", order},
                               {"printer", printer},
                               {"restaurant_name", "Le Port"},
                               {"host", host},
                               {"connection", "network"}};
    return made;
}

} // namespace

// Registers PrintFlushResult as a metatype so it can be a QTest data column in flushMessages.
Q_DECLARE_METATYPE(PrintFlushResult)

class TestPrintQueueViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    // Held as HeldTransport rather than the base type, so tests can set held.
    std::shared_ptr<HeldTransport> m_transport;
    std::unique_ptr<PrintQueueViewModel> m_vm;
    // Recreated with each page in open(), so it only ever holds messages of the current page.
    std::unique_ptr<QSignalSpy> m_messages;

    // Returns the first argument of each message emission, in the order they were emitted.
    QStringList messages() const
    {
        QStringList texts;
        for (const QList<QVariant> &signal : *m_messages)
            texts.append(signal.at(0).toString());
        return texts;
    }
    void seed(const QList<PrintJob> &jobs)
    {
        QJsonArray array;
        for (const PrintJob &queued : jobs)
            array.append(queued.toJson());
        m_f->store.setValue(PrintQueueService::kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson()));
    }
    // A second service on the same session and printers stands for printing started elsewhere.
    // flushInProgress() is called on the class, so the page and this service see the same flush
    // state.
    PrintQueueService queue() const { return PrintQueueService(m_f->session, m_f->services.printers()); }
    // The spy is attached before setServices and open(), so a message emitted while the page opens
    // is still caught.
    PrintQueueViewModel &open()
    {
        m_vm = std::make_unique<PrintQueueViewModel>();
        m_messages = std::make_unique<QSignalSpy>(m_vm.get(), &PageViewModel::message);
        m_vm->setServices(&m_f->services);
        m_vm->open();
        return *m_vm;
    }
    QStringList subtitles() const
    {
        QStringList texts;
        for (const QVariant &row : m_vm->rows())
            texts.append(row.toMap().value("subtitle").toString());
        return texts;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ScreenFixture<>>();
        m_transport = std::make_shared<HeldTransport>();
        const std::shared_ptr<HeldTransport> transport = m_transport;
        m_f->services.setPrinters(PrintQueuePrinters{
            [transport]() -> std::shared_ptr<PrinterTransport> { return transport; },
            std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC), QTimeZone::utc())});
    }
    // Order matters: release held prints, let the flush end, then drop the spy before the page it
    // watches, and the page before the fixture.
    void cleanup()
    {
        m_transport->held = false;
        waitForFlushToEnd();
        m_messages.reset();
        m_vm.reset();
        m_f.reset();
    }

    // Each row gives the job's fields, the page locale and the icon, title and subtitle expected.
    // The subtitle is the status, then the attempts label and count, then the error if it is not
    // blank.
    void rowsOfTheJobs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");

        const int failed = int(PrintJobStatus::Failed);
        const int pending = int(PrintJobStatus::Pending);
        QTest::newRow("failed twice") << int(PrintJobType::Preparation) << "CMD-0042" << failed << 2
                                      << "Imprimante inaccessible."
                                      << "fr"
                                      << "restaurant"
                                      << "Préparation · CMD-0042"
                                      << "En échec · Tentatives : 2 · Imprimante inaccessible.";
        QTest::newRow("label with its reference") << int(PrintJobType::Label) << "CMD-0042" << pending << 0 << ""
                                                  << "fr"
                                                  << "label"
                                                  << "Étiquettes · CMD-0042"
                                                  << "En attente · Tentatives : 0";
        // The error here is two spaces. It is stored because it is not empty, yet the expected
        // subtitle has no error part.
        QTest::newRow("receipt without reference, blank error")
            << int(PrintJobType::Receipt) << "" << int(PrintJobStatus::Printing) << 1 << "  "
            << "fr"
            << "receipt"
            << "Ticket caisse"
            << "En cours · Tentatives : 1";
        // A failure the string table holds reads in the page's language; any other keeps its
        // French, isolated in the Arabic line.
        QTest::newRow("arabic statuses, french kinds")
            << int(PrintJobType::Receipt) << "CMD-7" << failed << 3 << "Imprimante inaccessible."
            << "ar"
            << "receipt"
            << "Ticket caisse · CMD-7"
            << AppStrings::of("ar").statusFailed() + " · " + AppStrings::of("ar").attemptsLabel() + " : 3 · "
                + AppStrings::of("ar").printerUnreachable();
        // This error is not in the string table, so it keeps its French text inside directional
        // isolates, while the status and attempts label are in Arabic.
        QTest::newRow("arabic, a failure of its own")
            << int(PrintJobType::Receipt) << "CMD-7" << failed << 3 << "Impression Windows impossible : X."
            << "ar"
            << "receipt"
            << "Ticket caisse · CMD-7"
            << AppStrings::of("ar").statusFailed() + " · " + AppStrings::of("ar").attemptsLabel()
                + " : 3 · \u2068Impression Windows impossible : X.\u2069";
    }
    void rowsOfTheJobs()
    {
        QFETCH(int, type);
        QFETCH(QString, reference);
        QFETCH(int, status);
        QFETCH(int, attempts);
        QFETCH(QString, error);
        QFETCH(QString, locale);
        QFETCH(QString, icon);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The id "1-0" is checked below as the row's id.
        PrintJob shown = queueJob("1-0", PrintJobType(type), "10.0.0.7", reference);
        shown.status = PrintJobStatus(status);
        shown.attempts = attempts;
        if (!error.isEmpty())
            shown.lastError = error;
        seed({shown});
        m_f->controller.update({.locale = locale});
        PrintQueueViewModel &vm = open();
        // open() loads the rows at once, so no polling is needed here.
        QVERIFY(vm.loaded());
        const QVariantMap row = vm.rows().value(0).toMap();
        QCOMPARE(row.value("id").toString(), QStringLiteral("1-0"));
        QCOMPARE(row.value("icon").toString(), icon);
        QCOMPARE(row.value("title").toString(), title);
        QCOMPARE(row.value("subtitle").toString(), subtitle);
        // Only Failed jobs mark their row as failed; Pending and Printing rows do not.
        QCOMPARE(row.value("failed").toBool(), PrintJobStatus(status) == PrintJobStatus::Failed);
    }

    // The busy row also has paused set, and it still expects the busy message. With one failure
    // and nothing remaining, the message is the "printed, waiting" form, not the all-printed form.
    void flushMessages_data()
    {
        QTest::addColumn<PrintFlushResult>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << PrintFlushResult{.remaining = 2, .paused = true, .busy = true}
                              << "Impression déjà en cours.";
        QTest::newRow("paused") << PrintFlushResult{.remaining = 2, .paused = true} << "File d’impression en pause.";
        QTest::newRow("failures") << PrintFlushResult{.printed = 1, .failed = 1, .remaining = 0}
                                  << "1 imprimé(s), 0 en attente.";
        QTest::newRow("jobs left") << PrintFlushResult{.printed = 1, .remaining = 2} << "1 imprimé(s), 2 en attente.";
        QTest::newRow("every job printed") << PrintFlushResult{.printed = 3} << "3 ticket(s) imprimé(s).";
    }
    void flushMessages()
    {
        QFETCH(PrintFlushResult, result);
        QFETCH(QString, message);
        // flushMessage is static and is checked without opening a page.
        QCOMPARE(PrintQueueViewModel::flushMessage(result), message);
    }

    // Three jobs are spread over two printers, and all three must reach the transport.
    void relaunchPrintsEveryJob()
    {
        seed({queueJob("1-0", PrintJobType::Preparation, "10.0.0.7"),
              queueJob("1-1", PrintJobType::Preparation, "10.0.0.8"),
              queueJob("2-0", PrintJobType::Preparation, "10.0.0.7")});
        PrintQueueViewModel &vm = open();
        QCOMPARE(vm.rows().size(), 3);
        QVERIFY(vm.listActionsEnabled());
        vm.retryAll();
        // Busy is already set when retryAll returns, and the list actions stay disabled both while
        // it runs and once the list is empty.
        QVERIFY(vm.busy());
        QVERIFY(!vm.listActionsEnabled());
        QTRY_COMPARE(messages(), QStringList{"3 ticket(s) imprimé(s)."});
        QTRY_VERIFY(vm.empty());
        QVERIFY(!vm.busy());
        QVERIFY(!vm.listActionsEnabled());
        QCOMPARE(m_transport->deliveries().size(), 3);
    }

    void relaunchWhileAnotherFlushRuns()
    {
        seed({queueJob("1-0", PrintJobType::Preparation, "10.0.0.7")});
        PrintQueueViewModel &vm = open();
        // Holding the transport keeps the other flush in progress, so the page's relaunch is
        // answered with the already-printing message. The page does not stay busy.
        m_transport->held = true;
        queue().startFlush();
        QTRY_VERIFY(PrintQueueService::flushInProgress());
        vm.retryAll();
        QTRY_COMPARE(messages(), QStringList{"Impression déjà en cours."});
        QVERIFY(!vm.busy());
    }

    void relaunchOnAPausedQueuePrintsNothing()
    {
        seed({queueJob("1-0", PrintJobType::Preparation, "10.0.0.7")});
        PrintQueueViewModel &vm = open();
        // The pause is stored as "1" under the paused key and "0" once resumed. While paused, a
        // relaunch sends nothing and keeps the row.
        vm.togglePause();
        QTRY_VERIFY(vm.paused());
        QCOMPARE(m_f->store.value(PrintQueueService::kPausedKey), QStringLiteral("1"));
        QCOMPARE(vm.pauseToolTip(), QStringLiteral("Reprendre"));
        vm.retryAll();
        QTRY_COMPARE(messages(), QStringList{"File d’impression en pause."});
        QVERIFY(m_transport->deliveries().isEmpty());
        QCOMPARE(vm.rows().size(), 1);

        vm.togglePause(); // resuming does not print
        QTRY_VERIFY(!vm.paused());
        QCOMPARE(vm.pauseToolTip(), QStringLiteral("Mettre en pause"));
        QCOMPARE(m_f->store.value(PrintQueueService::kPausedKey), QStringLiteral("0"));
        QVERIFY(m_transport->deliveries().isEmpty());
    }

    // retry("1-0") flushes the whole queue: 1-1 prints while 1-0 fails again, giving "1 printed, 1
    // waiting", and its attempts go from 1 to 2.
    void retryOfAFailedJob()
    {
        PrintJob failed = queueJob("1-0", PrintJobType::Preparation, "10.0.0.99");
        failed.status = PrintJobStatus::Failed;
        failed.attempts = 1;
        failed.lastError = QStringLiteral("Imprimante inaccessible.");
        seed({failed, queueJob("1-1", PrintJobType::Preparation, "10.0.0.8")});
        m_transport->failHost("10.0.0.99", "Imprimante inaccessible.");
        PrintQueueViewModel &vm = open();
        vm.retry("1-0");
        QTRY_COMPARE(messages(), QStringList{"1 imprimé(s), 1 en attente."});
        QTRY_COMPARE(subtitles(), QStringList{"En échec · Tentatives : 2 · Imprimante inaccessible."});

        // Once the host answers, a second retry prints the last job and the list empties.
        m_transport->healHost("10.0.0.99");
        vm.retry("1-0");
        QTRY_COMPARE(messages().size(), 2);
        QCOMPARE(messages().last(), QStringLiteral("1 ticket(s) imprimé(s)."));
        QTRY_VERIFY(vm.empty());
    }

    // The queue's actions are refused to a staff member without the print queue right, whatever
    // showed the page.
    void actionsNeedTheRight_data()
    {
        // One row for each guarded action.
        QTest::addColumn<QString>("action");
        for (const char *action : {"retry", "retryAll", "remove", "clear", "togglePause"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void actionsNeedTheRight()
    {
        QFETCH(QString, action);
        seed({queueJob("1-0", PrintJobType::Preparation, "10.0.0.7")});
        m_f->controller.update(
            {.waiter = WaiterProfile::fromJson(QJsonObject{{"role", "waiter"}, {"show_print_queue", false}})});
        PrintQueueViewModel &vm = open();
        QTRY_COMPARE(vm.rows().size(), 1);
        if (action == "retry")
            vm.retry("1-0");
        else if (action == "retryAll")
            vm.retryAll();
        else if (action == "remove")
            vm.remove("1-0");
        else if (action == "clear")
            vm.clear();
        else
            vm.togglePause();
        // The refusal message is emitted right away. The short wait then shows that no row,
        // delivery or pause changed later either.
        QCOMPARE(messages(), QStringList{AppStrings::of("fr").permissionsMissing()});
        QTest::qWait(20);
        QCOMPARE(vm.rows().size(), 1);
        QVERIFY(m_transport->deliveries().isEmpty());
        QVERIFY(!vm.paused());
    }

    // Removing keeps the remaining jobs in order, and clearing stores an empty JSON array. Neither
    // prints or emits a message.
    void removeAndClear()
    {
        seed({queueJob("1-0", PrintJobType::Preparation, "10.0.0.7"),
              queueJob("1-1", PrintJobType::Receipt, "10.0.0.8"), queueJob("2", PrintJobType::Label, "10.0.0.9")});
        PrintQueueViewModel &vm = open();
        vm.remove("1-1");
        QTRY_COMPARE(vm.rows().size(), 2);
        QCOMPARE(vm.rows().value(1).toMap().value("id").toString(), QStringLiteral("2"));
        vm.clear();
        QTRY_VERIFY(vm.empty());
        QCOMPARE(m_f->store.value(PrintQueueService::kQueueKey), QStringLiteral("[]"));
        QVERIFY(m_transport->deliveries().isEmpty());
        QVERIFY(messages().isEmpty());
    }

    void followsTheQueueWhileAFlushPrints()
    {
        // One printer: its second job waits for the first.
        seed({queueJob("1-0", PrintJobType::Preparation, "10.0.0.7"),
              queueJob("1-1", PrintJobType::Preparation, "10.0.0.7")});
        // Both jobs go to the same host, so while the first is held the second still shows as
        // waiting.
        PrintQueueViewModel &vm = open();
        QCOMPARE(subtitles(), (QStringList{"En attente · Tentatives : 0", "En attente · Tentatives : 0"}));

        // A flush started elsewhere (the routing after an order): the page reloads by itself.
        m_transport->held = true;
        // The flush is started through the second service, yet the page reloads by itself to show
        // the first job printing. It later empties without emitting any message.
        queue().startFlush();
        QTRY_COMPARE(subtitles(), (QStringList{"En cours · Tentatives : 0", "En attente · Tentatives : 0"}));
        m_transport->held = false;
        QTRY_VERIFY(vm.empty());
        QVERIFY(messages().isEmpty());

        // A job queued while the page is shown appears at once.
        const PrintJob later = queueJob("3", PrintJobType::Label, "10.0.0.9", "CMD-9");
        // A job enqueued through the second service appears on the open page without a reload
        // call.
        testsupport::runSync(queue().enqueue(later));
        QTRY_COMPARE(vm.rows().size(), 1);
    }

    // The print is held so the flush is still running when the page closes. The delivery still
    // happens, but the closed page emits no message and no change, and keeps the rows it had.
    void resultsAfterThePageClosedAreDropped()
    {
        seed({queueJob("1-0", PrintJobType::Preparation, "10.0.0.7")});
        PrintQueueViewModel &vm = open();
        QSignalSpy changed(&vm, &PrintQueueViewModel::changed);
        m_transport->held = true;
        vm.retryAll();
        QTRY_VERIFY(PrintQueueService::flushInProgress());
        vm.close();
        // Counts the change signals emitted before closing, so only later ones would fail the
        // comparison.
        const int before = int(changed.size());
        m_transport->held = false;
        waitForFlushToEnd();
        // Processes pending events so any late signal of the page would reach the spies before
        // they are checked.
        QCoreApplication::processEvents();
        QVERIFY(messages().isEmpty());
        QCOMPARE(changed.size(), before);
        QCOMPARE(vm.rows().size(), 1); // the list as it was when the page closed
        QCOMPARE(m_transport->deliveries().size(), 1);
    }
};

TAVELO_TEST_MAIN(TestPrintQueueViewModel)
#include "test_print_queue_view_model.moc"
