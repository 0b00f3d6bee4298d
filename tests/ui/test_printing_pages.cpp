// The printing and settings pages, loaded offscreen over a page stack as the home screen opens
// them, and driven through their objectNames.
#include "guarded_test_main.h"
#include "../unit/printing/flush_waiting.h"
#include "../unit/ui/screen_fixture.h"
#include "../unit/ui/settings_test_doubles.h"
#include "application.h"
#include "core/app_config.h"
#include "page_driver.h"
#include "ui/shell_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QTest>

#include <memory>

using pagedriver::findItem;
using pagedriver::typeText;

namespace {

// A window with a page stack: open() pushes a page the way the profile tab does, collects its
// messages and pops it when it asks to close.
const QByteArray kHost = R"(
import QtQuick
import QtQuick.Controls
import Tavelo

ApplicationWindow {
    width: 1000
    height: 1500
    visible: true
    property var messages: []
    function open(url) {
        const page = stack.push(url)
        page.message.connect((text, durationMs) => messages = messages.concat([text]))
        page.closeRequested.connect(() => stack.pop())
        return page
    }
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Column {
            objectName: "profileStandIn"
            width: 600
            StartupSwitch { width: parent.width }
            VersionLabel { width: parent.width }
        }
    }
}
)";

PrintJob preparationJob(const QString &id, const QString &host)
{
    const QJsonObject order{
        {"id", 7}, {"reference", "CMD-" + id}, {"items", QJsonArray{QJsonObject{{"name", "Tajine"}, {"quantity", 2}}}}};
    PrintJob job;
    job.id = id;
    job.type = PrintJobType::Preparation;
    job.createdAt = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    job.payload = QJsonObject{{"order", order},
                              {"printer", QJsonObject{{"name", "Cuisine"}, {"host", host}, {"width", 576}}},
                              {"restaurant_name", "Le Port"}};
    return job;
}

} // namespace

class TestPrintingPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    // Shared with the printer factory installed in init, so the `reached` ways a test sets and the
    // hosts() and deliveries() it reads belong to the same transport the pages print through.
    std::shared_ptr<SettingsTransport> m_transport;
    // Tests set writesSucceed and read requests on this object; cleanup calls release() on it so
    // nothing stays waiting when the window goes.
    std::shared_ptr<ScriptedStartup> m_startup;
    // Handed by reference, with m_channel, to every ScriptedDiscovery the discovery factory
    // builds.
    FixedNetworkInterfaces m_network = loopbackNetwork();
    FakePrinterChannel m_channel;
    // Every ScriptedDiscovery reads this through a pointer; the scan test sets it while it needs a
    // scan to stay in progress, and init and cleanup put it back to false.
    bool m_scanHeld = false;
    // Built before the engine and reset after it in cleanup, because prepareEngine is given this
    // view model.
    std::unique_ptr<ShellViewModel> m_shell;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // The host window, reparented to the engine in init, so resetting the engine also removes it.
    QQuickWindow *m_window = nullptr;

    // Searches only the window's visual tree by objectName; items shown inside popups are not
    // found here.
    QQuickItem *find(const char *name) const { return findItem(m_window->contentItem(), QString::fromLatin1(name)); }
    // Looks on the page first, then in the window's overlay, where popup contents are drawn, then
    // among the window's QObject children; returns nullptr when no item has that name.
    QQuickItem *findInPopups(const char *name) const
    {
        const QString objectName = QString::fromLatin1(name);
        if (QQuickItem *onPage = find(name))
            return onPage;
        if (QQuickItem *inPopup = findItem(m_window->property("overlay").value<QQuickItem *>(), objectName))
            return inPopup;
        return m_window->findChild<QQuickItem *>(objectName);
    }
    // Layouts settle before the click, so it lands where the item is drawn.
    void click(const char *name) const
    {
        // A failed wait records the failure and returns from this helper only, so the calling test
        // goes on.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        pagedriver::click(m_window, findInPopups(name));
    }
    // Dialogs are popups, not items: their own visibility.
    bool popupShown(const char *name) const { return !pagedriver::popupClosed(m_window, QString::fromLatin1(name)); }
    // Form fields are columns whose `input` property holds the editable item; a missing column
    // gives nullptr rather than a crash here.
    QQuickItem *input(const char *field) const
    {
        QQuickItem *column = find(field);
        return column ? column->property("input").value<QQuickItem *>() : nullptr;
    }
    // The host appends only the text of each page message and drops its duration.
    QStringList messages() const { return m_window->property("messages").toStringList(); }
    // Pushes the page through the host's QML open(), e.g. open("LabelSettingsPage") loads
    // qrc:/Tavelo/LabelSettingsPage.qml; returns nullptr when the pushed value is not an item.
    QQuickItem *open(const char *page)
    {
        QVariant pushed;
        QMetaObject::invokeMethod(m_window, "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QStringLiteral("qrc:/Tavelo/%1.qml").arg(page)));
        auto *item = pushed.value<QQuickItem *>();
        // The page slides in: clicks land where it is once the transition is over.
        QQuickItem *stack = find("stack");
        // A stack still moving after the default wait only gives a warning, not a failure.
        if (!QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }))
            qWarning("the page stack is still moving: clicks may miss");
        return item;
    }
    int stackDepth() const { return find("stack")->property("depth").toInt(); }
    // Writes the jobs into the store under the queue key as one JSON array text; it must run
    // before the queue page opens so the page reads them.
    void seedQueue(const QList<PrintJob> &jobs)
    {
        QJsonArray array;
        for (const PrintJob &job : jobs)
            array.append(job.toJson());
        m_f->store.setValue(PrintQueueService::kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson()));
    }

private slots:
    void init()
    {
        // Each test gets new doubles, so state set by one test never reaches the next.
        m_f = std::make_unique<ScreenFixture<>>();
        m_transport = std::make_shared<SettingsTransport>();
        m_startup = std::make_shared<ScriptedStartup>();
        m_scanHeld = false;
        // Ready phase with the French locale, which is why the tests compare French texts.
        m_f->controller.update({.phase = AppPhase::Ready, .locale = QStringLiteral("fr")});
        m_shell = std::make_unique<ShellViewModel>(m_f->controller, QStringLiteral("https://backend.test"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        // Done before any component is created, so the host and its pages can use what the engine
        // is given here.
        TaveloApplication::prepareEngine(*m_engine, *m_shell);
        ScreenServices *services = ScreenServices::install(*m_engine, m_f->controller, m_f->api, m_f->session);
        // The lambda holds its own copy of the shared pointer instead of capturing this.
        const std::shared_ptr<SettingsTransport> transport = m_transport;
        // The clock is fixed at the same instant as the createdAt of the jobs built by
        // preparationJob.
        services->setPrinters(PrintQueuePrinters{
            [transport]() -> std::shared_ptr<PrinterTransport> { return transport; },
            std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC), QTimeZone::utc())});
        services->setInstalledPrinters([] { return QStringList{"Caisse"}; });
        services->setStartup(m_startup);
        services->setDiscoveryFactory([this] {
            return std::make_unique<ScriptedDiscovery>(m_network, m_channel, QSet<QString>{"127.0.9.40"}, &m_scanHeld);
        });
        QQmlComponent host(m_engine.get());
        host.setData(kHost, QUrl(QStringLiteral("qrc:/Tavelo/PrintingPagesHost.qml")));
        QObject *root = host.create();
        // A QML error in the host shows up in the failure message.
        QVERIFY2(root, qPrintable(host.errorString()));
        root->setParent(m_engine.get());
        m_window = qobject_cast<QQuickWindow *>(root);
        QVERIFY(m_window);
        // Clicks need an exposed window; nothing is driven before this.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        // Lets a held scan end before the window goes.
        m_scanHeld = false;
        m_startup->release();
        // Waits for the queue flush to end before the engine and fixture it uses are reset.
        waitForFlushToEnd();
        // Qt 6.4 crashes when a window goes while one of its popups is still open.
        const auto popupsShown = [this] {
            int shown = 0;
            for (QObject *child : m_window->findChildren<QObject *>()) {
                if (child->inherits("QQuickPopup") && child->property("visible").toBool()) {
                    QMetaObject::invokeMethod(child, "close");
                    ++shown;
                }
            }
            return shown;
        };
        QTRY_COMPARE(popupsShown(), 0);
        // The engine goes first: its services were installed with references to the fixture's
        // controller, api and session.
        m_engine.reset();
        m_shell.reset();
        m_f.reset();
    }

    void printerSettingsSaveAndClose()
    {
        // Stored before the page opens, so the form must show it as soon as it is read.
        m_f->store.setValue(SessionStore::kLabelPrinterHost, "192.168.1.60");
        QVERIFY(open("LabelSettingsPage"));
        QTRY_VERIFY(find("labelSettingsForm")->isVisible());
        QCOMPARE(input("hostField")->property("text").toString(), QStringLiteral("192.168.1.60"));
        QCOMPARE(find("labelModeHint")->property("text").toString(),
                 QStringLiteral("Le téléphone imprime directement sur l’imprimante réseau (même Wi-Fi)."));

        // Agent mode hides how the printer is reached; local mode shows it again.
        click("labelModeAgent");
        QTRY_VERIFY(!find("connectionBlock")->isVisible());
        click("labelModeLocal");
        QTRY_VERIFY(find("connectionBlock")->isVisible());
        // Only one connection block is visible at a time: windows hides network and the other way
        // round.
        click("connection_windows");
        QTRY_VERIFY(find("windowsBlock")->isVisible());
        QVERIFY(!find("networkBlock")->isVisible());
        click("connection_network");
        QTRY_VERIFY(find("networkBlock")->isVisible());

        QQuickItem *port = input("portField");
        // The window and the field must both have focus, or the typed keys go nowhere.
        m_window->requestActivate();
        port->forceActiveFocus();
        QTRY_VERIFY(port->hasActiveFocus());
        port->setProperty("text", QString());
        // Only digits are kept: the letter is refused and "91a02" becomes "9102".
        typeText(m_window, "91a02");
        QCOMPARE(port->property("text").toString(), QStringLiteral("9102"));

        // Save closes the page through closeRequested, which pops the stack back to depth 1, and
        // sends one "Enregistrer" message.
        QCOMPARE(stackDepth(), 2);
        click("saveButton");
        QTRY_COMPARE(stackDepth(), 1);
        QCOMPARE(messages(), QStringList{"Enregistrer"});
        QCOMPARE(m_f->store.value(SessionStore::kLabelPrinterPort), QStringLiteral("9102"));
        QCOMPARE(m_f->store.value(SessionStore::kLabelPrinterHost), QStringLiteral("192.168.1.60"));
    }

    // The ways of reaching the printer are one row of equal buttons side by side, whatever the
    // page knew of them when it was first laid out.
    void printerSettingsConnectionsSideBySide_data()
    {
        // reached is what the transport reports, stored the way kept in the store, ways the
        // buttons expected in order.
        QTest::addColumn<QStringList>("reached");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ways");
        QTest::newRow("every way") << QStringList{"network", "bluetooth", "usb", "windows"} << "network"
                                   << QStringList{"network", "bluetooth", "usb", "windows"};
        // The stored way joins the row once the settings are read.
        QTest::newRow("a stored way not reached")
            << QStringList{"network", "windows"} << "usb" << QStringList{"network", "windows", "usb"};
    }
    // With reached network and windows and stored usb, the usb button must still appear after
    // windows in the row.
    void printerSettingsConnectionsSideBySide()
    {
        QFETCH(QStringList, reached);
        QFETCH(QString, stored);
        QFETCH(QStringList, ways);
        m_transport->reached = reached;
        m_f->store.setValue(SessionStore::kLabelPrinterHost, "192.168.1.60");
        m_f->store.setValue(SessionStore::kLabelPrinterConnection, stored);
        QVERIFY(open("LabelSettingsPage"));
        QTRY_VERIFY(find("labelSettingsForm")->isVisible());
        QTRY_VERIFY(find("connectionBlock")->isVisible());
        // Each button must be visible, at least 100 wide and start no more than 2 pixels before
        // the previous one ends; e.g. a button at x 0 of width 150 then one at x 149 passes, one
        // at x 140 fails.
        const auto laidOut = [this, &ways] {
            qreal end = -1;
            for (const QString &way : ways) {
                const auto *button = qobject_cast<QQuickItem *>(find(qPrintable("connection_" + way)));
                if (!button || !button->isVisible() || button->width() < 100)
                    return false;
                const qreal x = button->mapToScene(QPointF(0, 0)).x();
                if (x < end - 2)
                    return false;
                end = x + button->width();
            }
            return true;
        };
        // Retried because the row can change once the settings are read.
        QTRY_VERIFY(laidOut());
    }

    void printerSettingsScanShowsItsProgressAndFindings()
    {
        QVERIFY(open("LabelSettingsPage"));
        QTRY_VERIFY(find("labelSettingsForm")->isVisible());
        // Held, so the progress row can be checked before the scan ends.
        m_scanHeld = true;
        click("scanButton");
        QTRY_VERIFY(find("scanProgressRow")->isVisible());
        QVERIFY(!find("scanButton")->isEnabled());
        QVERIFY(find("scanButtonBusy")->isVisible());
        // The progress text starts from zero and begins with a left-to-right mark.
        QCOMPARE(find("scanProgressText")->property("text").toString(), QStringLiteral("\u200E0 / 253"));
        click("scanCancel");
        m_scanHeld = false;
        QTRY_VERIFY(!find("scanProgressRow")->isVisible());
        QVERIFY(find("scanButton")->isEnabled());
        // A cancelled scan opens no list of findings.
        QVERIFY(!popupShown("discoveredDialog"));

        click("scanButton");
        QTRY_VERIFY(findInPopups("discoveredRow_0") && findInPopups("discoveredRow_0")->isVisible());
        QCOMPARE(findInPopups("discoveredRow_0")->property("text").toString(), QStringLiteral("127.0.9.40 :9100"));
        // Choosing a finding fills the host field with its address and closes the dialog.
        click("discoveredRow_0");
        QTRY_COMPARE(input("hostField")->property("text").toString(), QStringLiteral("127.0.9.40"));
        QTRY_VERIFY(!popupShown("discoveredDialog"));
    }

    void printerSettingsImportedPrinters()
    {
        // The imported printer has its own host, different from the default server host stored
        // below.
        m_f->store.setValue(SessionStore::kServerPrinters, R"([{"name": "Cuisine", "host": "10.0.0.7"}])");
        m_f->store.setValue(SessionStore::kServerPrinterHost, "10.0.0.5");
        QVERIFY(open("LabelSettingsPage"));
        QTRY_VERIFY(find("labelSettingsForm")->isVisible());
        QCOMPARE(find("serverPrinterRow_0Title")->property("text").toString(), QStringLiteral("Cuisine"));
        QVERIFY(find("defaultPrinterRow")->isVisible());
        QVERIFY(!find("noImportedPrinter")->isVisible());
        click("testPrinter_0");
        QTRY_COMPARE(messages(), QStringList{"Test envoyé à Cuisine."});
        QCOMPARE(m_transport->hosts(), QStringList{"10.0.0.7"});
    }

    void printQueueActions()
    {
        // Two jobs, so deleting one still leaves a card for the clear dialog to act on.
        seedQueue({preparationJob("1-0", "10.0.0.7"), preparationJob("1-1", "10.0.0.8")});
        QVERIFY(open("PrintQueuePage"));
        // Waiting for the second card makes sure both cards are built before they are read.
        QTRY_VERIFY(find("jobCard_1") && find("jobCard_1")->isVisible());
        QCOMPARE(find("jobTitle_0")->property("text").toString(), QStringLiteral("Préparation · CMD-1-0"));
        QCOMPARE(find("jobSubtitle_0")->property("text").toString(), QStringLiteral("En attente · Tentatives : 0"));
        QVERIFY(!find("noPendingTicket")->isVisible());

        click("pauseButton");
        QTRY_VERIFY(find("pausedBanner")->isVisible());
        click("jobDelete_1");
        // The deleted card is gone from the tree, so find returns nullptr.
        QTRY_VERIFY(!find("jobCard_1"));
        QVERIFY(find("relaunchButton")->isEnabled());

        click("clearButton");
        QTRY_VERIFY(popupShown("clearDialog"));
        // Cancelling keeps the jobs: card 0 is still there.
        click("clearCancel");
        QTRY_VERIFY(!popupShown("clearDialog"));
        QVERIFY(find("jobCard_0"));
        click("clearButton");
        QTRY_VERIFY(popupShown("clearDialog"));
        // Accepting empties the queue, which leaves nothing to clear or relaunch.
        click("clearAccept");
        QTRY_VERIFY(find("noPendingTicket")->isVisible());
        QVERIFY(!find("clearButton")->isEnabled());
        QVERIFY(!find("relaunchButton")->isEnabled());
        // Nothing reached the transport during any of these actions.
        QVERIFY(m_transport->deliveries().isEmpty());
    }

    void printQueueJobPicture()
    {
        seedQueue({preparationJob("1-0", "10.0.0.7")});
        QVERIFY(open("PrintQueuePage"));
        QTRY_VERIFY(find("jobPicture_0"));
        click("jobPicture_0");
        QTRY_VERIFY(popupShown("jobPictureDialog"));
        QQuickItem *strips = findInPopups("jobPictureStrips");
        QVERIFY(strips);
        QTRY_VERIFY(strips->isVisible());
        // The picture is shown as a list with at least one strip and no error.
        QVERIFY(strips->property("count").toInt() >= 1);
        QVERIFY(!findInPopups("jobPictureError")->isVisible());
        QVERIFY(m_transport->deliveries().isEmpty()); // a picture prints nothing
    }

    void ticketNumberingOffline()
    {
        // Every call to update the ticket number mode fails as if the server were unreachable.
        m_f->api.fail("updateTicketNumberMode", ApiException(QString::fromUtf8(ApiException::kUnreachableMessage)));
        QVERIFY(open("TicketSettingsPage"));
        QTRY_VERIFY(find("ticketModeServer")->property("checked").toBool());
        click("ticketModeLocal");
        QTRY_VERIFY(find("ticketNumberingError")->isVisible());
        QCOMPARE(find("ticketNumberingError")->property("text").toString(),
                 QStringLiteral("Connexion requise : ce réglage est partagé par tous les terminaux."));
        // The refused choice falls back to server numbering.
        QTRY_VERIFY(find("ticketModeServer")->property("checked").toBool());
        QVERIFY(!find("ticketModeLocal")->property("checked").toBool());
        // The title bar's back button pops the page like closeRequested does.
        click("titleBarBack");
        QTRY_COMPARE(stackDepth(), 1);
    }

    void startupSwitchAndVersionLabel()
    {
        QQuickItem *toggle = find("startupSwitch");
        QTRY_VERIFY(toggle->isEnabled());
        QVERIFY(!toggle->property("checked").toBool());
        // The first write is refused: the switch asks for true, then shows off again.
        m_startup->writesSucceed = false;
        click("startupSwitch");
        QTRY_COMPARE(m_startup->requests, QList<bool>{true});
        QTRY_VERIFY(toggle->isEnabled());
        QVERIFY(!toggle->property("checked").toBool()); // refused: back to off
        m_startup->writesSucceed = true;
        click("startupSwitch");
        QTRY_COMPARE(m_startup->requests.size(), 2);
        QTRY_VERIFY(toggle->property("checked").toBool());

        // Only the part of the version text before '+' is shown, e.g. a version text of 1.2+3
        // gives "Serveur 1.2".
        QCOMPARE(find("versionLabel")->property("text").toString(),
                 "Serveur " + AppConfig::versionText().section(u'+', 0, 0));
        // A locale change reaches the label without reopening anything.
        m_f->controller.update({.locale = QStringLiteral("ar")});
        QTRY_VERIFY(find("versionLabel")->property("text").toString().startsWith(QStringLiteral("النادل ")));
    }
};

TAVELO_TEST_MAIN(TestPrintingPages)
#include "test_printing_pages.moc"
