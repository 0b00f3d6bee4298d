// The notice of tickets that did not print, as every staff member sees it on the home and
// order screens: printer by printer with the reason in the terminal's language, a retry for
// everyone, the print queue for those allowed to open it.

#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "settings_test_doubles.h"

#include "../printing/fixed_clock.h"
#include "../printing/flush_waiting.h"
#include "i18n/app_strings.h"
#include "run_sync.h"
#include "printing/printer_conditions.h"
#include "ui/print_notice_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Builds one queued job for the given printer; createdAt matches the FixedClock instant set in
// init. The printer entry gets a "name" key only when one is given, so an empty name leaves the
// job without a printer name. The job in failedPrintersAreListed shows that such a job is still
// listed, under the label "Préparation".
PrintJob job(const QString &id, const QString &printer, const QString &host, PrintJobStatus status,
             const QString &error = QString())
{
    PrintJob made;
    made.id = id;
    made.type = PrintJobType::Preparation;
    made.createdAt = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    QJsonObject entry{{"host", host}, {"port", 9100}};
    if (!printer.isEmpty())
        entry.insert("name", printer);
    made.payload = QJsonObject{{"order",
                                QJsonObject{{"reference", "CMD-" + id},
                                            {"items", QJsonArray{QJsonObject{{"name", "Tajine"}, {"quantity", 1}}}}}},
                               {"printer", entry},
                               {"restaurant_name", "Le Port"}};
    made.status = status;
    // Pending jobs are seeded with no lastError at all, not an empty one.
    if (!error.isEmpty())
        made.lastError = error;
    return made;
}

// The "show_print_queue" flag is the right that queueLinkVisible follows, as
// queueLinkFollowsTheRight checks for both values.
WaiterProfile noticeProfile(bool printQueue)
{
    return WaiterProfile::fromJson(QJsonObject{{"role", "waiter"}, {"show_print_queue", printQueue}});
}

// Keeps only the "line" field of each row, in row order, so expected lists compare order as well
// as text.
QStringList lines(const PrintNoticeViewModel &notice)
{
    QStringList result;
    for (const QVariant &row : notice.rows())
        result.append(row.toMap().value("line").toString());
    return result;
}

} // namespace

// Each test gets a fresh fixture and transport. PrinterConditions is a process-wide singleton that
// outlives them, so init and cleanup both clear it.
class TestPrintNoticeViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    // The same transport is handed out by the printers factory and kept here, so tests can script
    // host failures and read which hosts were printed to.
    std::shared_ptr<ScriptedPrinterTransport> m_transport;
    std::unique_ptr<PrintNoticeViewModel> m_vm;

    // Writes the jobs as one JSON array string under the queue key of the fixture's store. It must
    // run before show() for the view model to find them on its first load.
    void seed(const QList<PrintJob> &jobs)
    {
        QJsonArray array;
        for (const PrintJob &queued : jobs)
            array.append(queued.toJson());
        m_f->store.setValue(PrintQueueService::kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson()));
    }
    // Replaces any earlier view model with a new one bound to the fixture's services. Its first
    // load does not finish within this call, so callers poll shown() with QTRY.
    PrintNoticeViewModel &show()
    {
        m_vm = std::make_unique<PrintNoticeViewModel>();
        m_vm->setServices(&m_f->services);
        return *m_vm;
    }

private slots:
    // The factory returns the one shared transport on every call, and the clock is fixed so jobs
    // and prints see the same instant.
    void init()
    {
        PrinterConditions::instance().clear();
        m_f = std::make_unique<ScreenFixture<>>();
        m_transport = std::make_shared<ScriptedPrinterTransport>();
        const std::shared_ptr<ScriptedPrinterTransport> transport = m_transport;
        m_f->services.setPrinters(PrintQueuePrinters{
            [transport]() -> std::shared_ptr<PrinterTransport> { return transport; },
            std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC), QTimeZone::utc())});
    }
    // Lets a running flush finish before the fixture it writes to is destroyed. The view model
    // goes first because it points at the fixture's services.
    void cleanup()
    {
        waitForFlushToEnd();
        m_vm.reset();
        m_f.reset();
        PrinterConditions::instance().clear();
    }

    // One row per printer with failed jobs, its first failure's reason in the terminal's
    // language; pending jobs say nothing.
    void failedPrintersAreListed_data()
    {
        // Each row gives the terminal locale and the notice lines expected for the jobs seeded
        // below.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        const AppStrings fr = AppStrings::of("fr");
        const AppStrings ar = AppStrings::of("ar");
        QTest::newRow("French") << "fr"
                                << QStringList{"Cuisine : " + fr.printerPaperEnd(), "Bar : " + fr.printerUnreachable(),
                                               "Préparation : Impression Windows impossible : erreur 5."};
        // In Arabic, each line starts with a right-to-left mark, and the printer name is wrapped
        // in Unicode directional isolates. The reason that has no translation is wrapped the same
        // way.
        QTest::newRow("Arabic") << "ar"
                                << QStringList{"\u200f\u2068Cuisine\u2069 : " + ar.printerPaperEnd(),
                                               "\u200f\u2068Bar\u2069 : " + ar.printerUnreachable(),
                                               QString::fromUtf8("\u200f\u2068Préparation\u2069 : \u2068Impression "
                                                                 "Windows impossible : erreur 5.\u2069")};
    }
    void failedPrintersAreListed()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        // The locale is set before show() so the first load already uses it.
        m_f->controller.update({.locale = locale});
        // Cuisine has two failures and its row takes the first one's reason, so it reads paper end
        // rather than unreachable. Terrasse is only pending, so it gets no row. Five jobs give
        // three lines.
        seed({job("1", "Cuisine", "10.0.0.1", PrintJobStatus::Failed, "Plus de papier."),
              job("2", "Cuisine", "10.0.0.1", PrintJobStatus::Failed, "Imprimante inaccessible."),
              job("3", "Bar", "10.0.0.2", PrintJobStatus::Failed, "Imprimante inaccessible."),
              job("4", "Terrasse", "10.0.0.3", PrintJobStatus::Pending),
              job("5", "", "10.0.0.4", PrintJobStatus::Failed, "Impression Windows impossible : erreur 5.")});

        PrintNoticeViewModel &notice = show();

        QTRY_VERIFY(notice.shown());
        QVERIFY(notice.failures());
        QCOMPARE(notice.title(), AppStrings::of(locale).printFailuresTitle());
        QCOMPARE(lines(notice), expected);
    }

    // A negative cannot be polled for, so the test waits a short fixed time before checking that
    // nothing appeared.
    void nothingFailedShowsNothing()
    {
        seed({job("1", "Cuisine", "10.0.0.1", PrintJobStatus::Pending)});
        PrintNoticeViewModel &notice = show();
        QTest::qWait(50);
        QVERIFY(!notice.shown());
        QVERIFY(notice.rows().isEmpty());
    }

    // Everyone may retry; the failed tickets print once and the notice goes.
    void retryPrintsTheFailedTicketsAndTheNoticeGoes()
    {
        // A waiter without the queue right sees no queue link but may still retry.
        m_f->controller.update({.waiter = noticeProfile(false)});
        seed({job("1", "Cuisine", "10.0.0.1", PrintJobStatus::Failed, "Plus de papier."),
              job("2", "Bar", "10.0.0.2", PrintJobStatus::Failed, "Imprimante inaccessible.")});
        PrintNoticeViewModel &notice = show();
        // The spy is attached before the notice loads, so the single result message of the retry
        // is counted.
        QSignalSpy messages(&notice, &ScreenViewModel::message);
        QTRY_VERIFY(notice.shown());
        QVERIFY(!notice.queueLinkVisible());

        // The retry sends both failed tickets in queue order. With no locale set, the result
        // message comes out in French.
        notice.retry();
        QTRY_VERIFY(!notice.shown());
        QCOMPARE(m_transport->hosts(), QStringList({"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("2 ticket(s) imprimé(s)."));
    }

    void retryThatFailsAgainKeepsTheNotice()
    {
        seed({job("1", "Cuisine", "10.0.0.1", PrintJobStatus::Failed, "Plus de papier.")});
        // The printer now fails with a new reason. The notice must stay and show the cover-open
        // text instead of the seeded paper-end one.
        m_transport->failHost("10.0.0.1", QStringLiteral("Capot ouvert."));
        PrintNoticeViewModel &notice = show();
        QTRY_VERIFY(notice.shown());
        notice.retry();
        // Waits for the retry to finish before polling the lines, so the old reason cannot match
        // by accident.
        QTRY_VERIFY(!notice.retrying());
        QTRY_COMPARE(lines(notice), QStringList{"Cuisine : " + AppStrings::of("fr").printerCoverOpen()});
        QCOMPARE(m_transport->hosts(), QStringList{"10.0.0.1"});
    }

    // A failure that happens while the notice is shown appears without anyone asking.
    void followsTheQueue()
    {
        // Waiting kSettleMs lets the first load end with nothing shown. The failure then comes
        // from a flush run through a separate PrintQueueService on the same session and printers.
        seed({job("1", "Cuisine", "10.0.0.1", PrintJobStatus::Pending)});
        PrintNoticeViewModel &notice = show();
        QTest::qWait(PrintNoticeViewModel::kSettleMs);
        QVERIFY(!notice.shown());
        m_transport->failHost("10.0.0.1", QStringLiteral("Imprimante inaccessible."));
        testsupport::runSync(PrintQueueService(m_f->session, m_f->services.printers()).flush());
        QTRY_VERIFY(notice.shown());
        QCOMPARE(lines(notice), QStringList{"Cuisine : " + AppStrings::of("fr").printerUnreachable()});
    }

    void queueLinkFollowsTheRight_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("allowed") << true;
        QTest::newRow("not allowed") << false;
    }
    void queueLinkFollowsTheRight()
    {
        QFETCH(bool, right);
        m_f->controller.update({.waiter = noticeProfile(right)});
        PrintNoticeViewModel &notice = show();
        QCOMPARE(notice.queueLinkVisible(), right);
    }

    // A printer running out of paper still prints: it is named without a retry.
    void paperRunningLowIsAWarning()
    {
        // No job is seeded: the row comes only from the condition reported for this printer key.
        // Since it is not a failure, retry() starts nothing, and reporting Ready removes the
        // notice.
        PrintNoticeViewModel &notice = show();
        PrinterConditions::instance().report(QStringLiteral("network:10.0.0.1:9100"), QStringLiteral("Cuisine"),
                                             PrinterCondition::PaperNearEnd);
        QTRY_VERIFY(notice.shown());
        QVERIFY(!notice.failures());
        QCOMPARE(lines(notice), QStringList{"Cuisine : " + AppStrings::of("fr").printerPaperNearEnd()});
        notice.retry(); // nothing to retry
        QVERIFY(!notice.retrying());

        PrinterConditions::instance().report(QStringLiteral("network:10.0.0.1:9100"), QStringLiteral("Cuisine"),
                                             PrinterCondition::Ready);
        QTRY_VERIFY(!notice.shown());
    }
};

TAVELO_TEST_MAIN(TestPrintNoticeViewModel)
#include "test_print_notice_view_model.moc"
