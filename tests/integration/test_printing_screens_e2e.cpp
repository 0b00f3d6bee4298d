// The printing screens end to end: the print queue page over the real transport and a virtual
// printer on 127.0.0.1 that is switched off and on again, and the printer settings' network
// scan over loopback addresses only.

#include "guarded_test_main.h"
#include "../unit/printing/fake_printer_channel.h"
#include "../unit/printing/fixed_clock.h"
#include "../unit/printing/flush_waiting.h"
#include "../unit/ui/screen_fixture.h"
#include "run_sync.h"
#include "virtual_printer_server.h"

#include "core/clock.h"
#include "printing/network_interfaces.h"
#include "printing/print_queue_service.h"
#include "printing/printer_discovery.h"
#include "printing/printer_transport.h"
#include "ui/job_picture_view_model.h"
#include "ui/label_settings_view_model.h"
#include "ui/print_queue_view_model.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Far above what a loaded machine needs on loopback, far below the test's time-out.
constexpr std::chrono::milliseconds kScreensConnectTimeout{3000};
// The write time-out handed, with the connect time-out above, to every PrinterTransport that the
// printers factory in init() builds.
constexpr std::chrono::milliseconds kScreensWriteTimeout{5000};
// The probe time-out handed to each PrinterDiscovery the scan test's factory builds; the test
// itself allows up to 60 s for the one "found" signal.
constexpr std::chrono::milliseconds kProbeTimeout{2000};

PrintJob kitchenTicket(quint16 port)
{
    const QJsonObject order{
        {"id", 7}, {"reference", "CMD-0042"}, {"items", QJsonArray{QJsonObject{{"name", "Tajine"}, {"quantity", 2}}}}};
    PrintJob job;
    // A fixed job id, so that picture.show() and page.retry() can name the same stored job later
    // in the test.
    job.id = QStringLiteral("1773520860000000-0");
    job.type = PrintJobType::Preparation;
    job.createdAt = QDateTime::currentDateTime();
    job.payload = QJsonObject{
        {"order", order},
        {"printer", QJsonObject{{"name", "Cuisine"}, {"host", "127.0.0.1"}, {"port", port}, {"width", 576}}},
        {"restaurant_name", "Le Port"}};
    return job;
}

// Gives the subtitle of the queue's only row, and an empty string while there are zero or several
// rows. A QTRY comparison against it therefore keeps polling until exactly one row carries the
// expected subtitle.
QString onlySubtitle(const PrintQueueViewModel &queue)
{
    return queue.rows().size() == 1 ? queue.rows().first().toMap().value("subtitle").toString() : QString();
}

} // namespace

// Each test gets a fresh ScreenFixture in init(). cleanup() drops it only after any flush has
// ended.
class TestPrintingScreensEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;

private slots:
    void init()
    {
        // A new fixture per test, so one test's queue, jobs and services never reach the next.
        m_f = std::make_unique<ScreenFixture<>>();
        // A clock that stands still: the picture and the printout carry the same date.
        const std::shared_ptr<const Clock> clock =
            std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 14), QTime(20, 42), Qt::UTC), QTimeZone::utc());
        // The factory makes a new PrinterTransport each time it is called, with both pointer
        // arguments null and the time-outs above. It is paired with the standing clock, so every
        // transport and every picture sees one and the same instant.
        m_f->services.setPrinters(PrintQueuePrinters{[] {
                                                         return std::make_shared<PrinterTransport>(
                                                             nullptr, nullptr, kScreensConnectTimeout,
                                                             kScreensWriteTimeout);
                                                     },
                                                     clock});
    }
    void cleanup()
    {
        // Waits for a running flush before the fixture, and the services that flush uses, are
        // destroyed.
        waitForFlushToEnd();
        m_f.reset();
    }

    void switchedOffPrinterLeavesAFailedJobThatRetryPrintsOnce()
    {
        // Declared first so it outlives the queue service, the page and the picture, which all
        // refer to its port.
        VirtualPrinterServer printer;
        // In Refuse mode the test expects connectionCount() to stay 0 while the job fails, so a
        // refused attempt is not counted as a connection.
        printer.setMode(VirtualPrinterServer::Mode::Refuse); // switched off
        QVERIFY(printer.listen());
        PrintQueueService queue(m_f->session, m_f->services.printers());
        const PrintJob job = kitchenTicket(printer.port());
        // runSync waits until the job is stored, so that the page opened below finds exactly one
        // row.
        testsupport::runSync(queue.enqueue(job));

        // The spy is attached before open(), so no message the page emits is missed; the retry
        // below must raise exactly one.
        PrintQueueViewModel page;
        QSignalSpy messages(&page, &PageViewModel::message);
        page.setServices(&m_f->services);
        page.open();
        // The job shows up before any flush, as a queued row.
        QTRY_COMPARE(page.rows().size(), 1);

        // The flush that follows an order, started elsewhere: the page follows it by itself.
        queue.startFlush();
        // One attempt against the refusing printer is expected to leave the row as failed, with
        // one attempt and the "unreachable" reason. The 15 s window leaves room for the connect
        // time-out.
        QTRY_COMPARE_WITH_TIMEOUT(onlySubtitle(page),
                                  QStringLiteral("En échec · Tentatives : 1 · Imprimante inaccessible."), 15000);
        // The failed attempt never got a connection accepted.
        QCOMPARE(printer.connectionCount(), 0);

        // The picture of the stuck ticket, drawn without printing it.
        JobPictureViewModel picture;
        // The picture is drawn from the stored job through the same services, not by printing.
        picture.setServices(&m_f->services);
        picture.show(job.id);
        // Loading is asynchronous; error() is then checked empty, and its text is printed if it is
        // not.
        QTRY_VERIFY_WITH_TIMEOUT(!picture.loading(), 15000);
        QVERIFY2(picture.error().isEmpty(), qPrintable(picture.error()));
        QCOMPARE(picture.title(), QStringLiteral("Préparation · CMD-0042"));
        // Matches the "width" of 576 in the job's printer payload.
        QCOMPARE(picture.dotWidth(), 576);
        // Drawing the picture opened no connection to the printer either.
        QCOMPARE(printer.connectionCount(), 0);

        // Same server, same port: only its mode changes, so the stored job's host and port still
        // point at it.
        printer.setMode(VirtualPrinterServer::Mode::Accept); // switched on again
        QVERIFY(printer.isListening());
        // Retrying one failed job must end in one success message, the page's count of printed
        // tickets.
        page.retry(job.id);
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 15000);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("1 ticket(s) imprimé(s)."));
        // A printed job leaves the queue, so the page empties.
        QTRY_VERIFY(page.empty());
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs().size(), 1, 15000);
        // Waits for the flush to end before counting connections, so that a second connection made
        // late would still be counted.
        waitForFlushToEnd();
        // A single connection proves the retry printed the ticket once and the earlier failed
        // attempt never reached the printer.
        QCOMPARE(printer.connectionCount(), 1); // printed once
        // What the printer printed is what the picture showed, dot for dot.
        QCOMPARE(picture.picture().image, printer.jobs().first().render(576));
    }

    void networkScanFindsLoopbackPrinters()
    {
        // The printer that answers and closes at once is listed all the same.
        VirtualPrinterServer closing;
        // This printer accepts and closes at once; the scan must still list it.
        closing.setMode(VirtualPrinterServer::Mode::CloseAtOnce);
        QVERIFY(closing.listen());
        QTcpServer other;
        // Binding another loopback address can fail on some hosts; the test is skipped there
        // rather than failed.
        if (!other.listen(QHostAddress(QStringLiteral("127.0.0.5")), closing.port()))
            QSKIP("127.0.0.5 cannot listen on the virtual printer's port here");
        QObject::connect(&other, &QTcpServer::newConnection, &other, [&other] {
            while (QTcpSocket *socket = other.nextPendingConnection())
                socket->deleteLater();
        });

        QNetworkAddressEntry own;
        own.setIp(QHostAddress(QStringLiteral("127.0.0.2")));
        own.setPrefixLength(8);
        // The discovery sees only this fixed interface, so the scan stays on loopback addresses.
        const FixedNetworkInterfaces loopback({NetworkInterfaceInfo{QStringLiteral("lo-test"), false, {own}}});
        FakePrinterChannel channel;
        // The same port as both listeners, so only that port is probed.
        const quint16 port = closing.port();
        // The factory captures loopback and channel by reference. Both are declared before
        // settings, so they outlive every PrinterDiscovery the settings page makes.
        m_f->services.setDiscoveryFactory([&loopback, &channel, port] {
            return std::make_unique<PrinterDiscovery>(loopback, channel, port, kProbeTimeout);
        });

        // The spy is attached before the scan starts so the single "found" signal is caught.
        LabelSettingsViewModel settings;
        QSignalSpy found(&settings, &LabelSettingsViewModel::discoveredPrintersFound);
        settings.setServices(&m_f->services);
        settings.open();
        QTRY_VERIFY(settings.loaded());
        settings.search()->scanNetwork();
        // scanNetwork() only starts the scan; it is still running when it returns.
        QVERIFY(settings.search()->scanning());
        // The scan ends with one "found" signal; 60 s allows 253 probes with 2 s time-outs.
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 60000);
        QCOMPARE(settings.search()->scanTotal(), 253);
        // All probes finished before the signal, so done equals total.
        QCOMPARE(settings.search()->scanDone(), 253);
        QStringList rows;
        for (const QVariant &row : settings.search()->discoveredRows())
            rows.append(row.toMap().value("text").toString());
        QCOMPARE(rows,
                 (QStringList{QStringLiteral("127.0.0.1 :%1").arg(port), QStringLiteral("127.0.0.5 :%1").arg(port)}));
        // The virtual printer was connected to at least once by a probe.
        QVERIFY(closing.connectionCount() >= 1);
        settings.search()->chooseDiscovered(1);
        QCOMPARE(settings.printers()->hostText(), QStringLiteral("127.0.0.5"));
        QCOMPARE(settings.printers()->portText(), QString::number(port));
    }
};

TAVELO_TEST_MAIN(TestPrintingScreensEndToEnd)
#include "test_printing_screens_e2e.moc"
