/*
 * Tests the ticket-settings view-model, which changes the ticket numbering mode through the
 * backend call "updateTicketNumberMode", over a ScreenFixture whose controller starts Ready in
 * mode "server". Each test builds a fresh view-model through open(), scripts the fake API with
 * fail, answer, hold and release, and then checks saving, the error text, the mode shown and the
 * session store. The tests cover three things: a failed save leaves the mode and the store
 * untouched, the mode shown follows the backend's answer rather than the request, and an answer
 * that arrives after close changes nothing.
 */
#include "guarded_test_main.h"
#include "screen_fixture.h"

#include "ui/ticket_settings_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestTicketSettingsViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    std::unique_ptr<TicketSettingsViewModel> m_vm;

    // Services must be set before open(). The returned reference is owned by m_vm and replaced on
    // each call.
    TicketSettingsViewModel &open()
    {
        m_vm = std::make_unique<TicketSettingsViewModel>();
        m_vm->setServices(&m_f->services);
        m_vm->open();
        return *m_vm;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ScreenFixture<>>();
        // Starting in mode "server" makes choose("local") a change and choose("server") a no-op.
        m_f->controller.update({.phase = AppPhase::Ready, .ticketNumberMode = QStringLiteral("server")});
    }
    void cleanup()
    {
        m_vm.reset();
        m_f.reset();
    }

    // Rows differ in message and status. The unreachable message is replaced by a fixed text
    // saying the setting is shared by all terminals, while the 422 and 401 messages are shown as
    // the backend gave them.
    void backendFailures_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QString>("error");

        QTest::newRow("no answer") << QString::fromUtf8(ApiException::kUnreachableMessage) << 0
                                   << "Connexion requise : ce réglage est partagé par tous les terminaux.";
        QTest::newRow("refused with 422") << "Refusé" << 422 << "Refusé";
        QTest::newRow("rejected credentials") << "Session expirée." << 401 << "Session expirée.";
    }
    void backendFailures()
    {
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Status 0 becomes no status at all, the form an unreachable backend takes.
        const std::optional<int> statusCode = status == 0 ? std::nullopt : std::optional<int>(status);
        m_f->api.fail("updateTicketNumberMode", ApiException(message, std::nullopt, statusCode));
        TicketSettingsViewModel &vm = open();
        vm.choose("local");
        // QTRY_VERIFY processes events until the asynchronous save ends.
        QTRY_VERIFY(!vm.saving());
        QCOMPARE(vm.error(), error);
        QVERIFY(vm.errorVisible());
        // After a failure the mode shown stays "server" and the store holds no value for the key.
        QCOMPARE(vm.mode(), QStringLiteral("server"));
        QCOMPARE(m_f->store.value(SessionStore::kTicketNumberMode), std::nullopt);
    }

    // A first rejected attempt makes the error visible. A second attempt, held and then answered
    // with "server", shows that the error clears on start and that the mode shown follows the
    // answer.
    void showsTheModeTheBackendReturned()
    {
        m_f->api.fail("updateTicketNumberMode", ApiException("Refusé", std::nullopt, 422));
        TicketSettingsViewModel &vm = open();
        vm.choose("local");
        QTRY_VERIFY(vm.errorVisible());

        m_f->api.answer("updateTicketNumberMode", QJsonValue(QStringLiteral("server")));
        // Holding keeps the call pending, so saving and the ignored choose below can be observed.
        m_f->api.hold("updateTicketNumberMode");
        vm.choose("local");
        QVERIFY(vm.saving());
        QVERIFY(!vm.errorVisible()); // cleared when a new change starts
        vm.choose("server");         // while saving: nothing
        m_f->api.release("updateTicketNumberMode");
        QTRY_VERIFY(!vm.saving());
        // Two calls were made: the failed one and the held one. The last arguments still carry
        // "local", so the choice made while saving sent nothing.
        QCOMPARE(m_f->api.callsTo("updateTicketNumberMode").size(), 2);
        QCOMPARE(m_f->api.lastArguments("updateTicketNumberMode").value("mode").toString(), QStringLiteral("local"));
        // Asked for local, the backend kept server: the page shows what the backend holds.
        QCOMPARE(vm.mode(), QStringLiteral("server"));
        QVERIFY(!vm.errorVisible());
    }

    // Choosing the mode already in place starts no save and makes no API call.
    void choosingTheCurrentModeDoesNothing()
    {
        TicketSettingsViewModel &vm = open();
        vm.choose("server");
        QVERIFY(!vm.saving());
        QVERIFY(m_f->api.calls().isEmpty());
    }

    // The spy is attached after choose, so it counts only what follows close. The held failure is
    // released after close; the call count of 1 confirms it ran, and processEvents lets its result
    // arrive. The error stays empty and changed is never emitted.
    void answerAfterThePageClosedIsDropped()
    {
        m_f->api.fail("updateTicketNumberMode", ApiException("Refusé", std::nullopt, 422));
        m_f->api.hold("updateTicketNumberMode");
        TicketSettingsViewModel &vm = open();
        vm.choose("local");
        QSignalSpy changed(&vm, &TicketSettingsViewModel::changed);
        vm.close();
        m_f->api.release("updateTicketNumberMode");
        QTRY_COMPARE(m_f->api.callsTo("updateTicketNumberMode").size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(vm.error().isEmpty());
        QCOMPARE(changed.size(), 0);
    }
};

TAVELO_TEST_MAIN(TestTicketSettingsViewModel)
#include "test_ticket_settings_view_model.moc"
