// A backend that takes the order and never answers (or answers late), end to end through the
// order screen's view-models, the reference backend and virtual printers on 127.0.0.1, with
// the backend client's own time-outs: the waiter does not wait past the answer bound, the
// tickets print with the local reference, the dialog says the order is queued, and once the
// backend answers again it holds the order once, which the orders tab shows under both
// references.

#include "guarded_test_main.h"
#include "printed_tickets.h"
#include "send_from_screen.h"
#include "terminal_with_printers.h"

#include "ui/cart_view_model.h"
#include "ui/order_handle.h"
#include "ui/order_view_model.h"
#include "ui/orders_view_model.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <functional>

using namespace e2e;

namespace {

bool outageWaitUntil(const std::function<bool()> &condition)
{
    return printedtickets::waitUntil(condition, kWaitMs);
}

// The backend client as the program builds it: nothing shortened.
const WaiterApi::Timeouts kProgramTimeouts{};
const QString kOrdersPrefix = QStringLiteral("/api/v1/waiter/orders");

} // namespace

class TestOutageE2e : public QObject
{
    Q_OBJECT

    PrintingShift m_shift;

    // "Envoyer" on a tajine for table 3, until the sent dialog is asked for.
    SentFromScreen sendFromScreen() { return e2e::sendFromScreen(*m_shift.services, kDishes, kTajine); }

    int storedCopies(const QString &clientUuid)
    {
        const AdminAnswer listed = m_shift.admin->call("GET", QStringLiteral("/admin/orders"));
        return listed.json.value(QLatin1String("client_uuid_counts")).toObject().value(clientUuid).toInt();
    }

private slots:
    void cleanup() { m_shift.stop(); }

    void hungBackendQueuesTheOrderAndHoldsItOnceWhenBack()
    {
        QVERIFY(m_shift.start(QStringLiteral("1111"), {}, kProgramTimeouts));
        m_shift.admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", kOrdersPrefix}});

        const SentFromScreen sent = sendFromScreen();

        // Past the answer bound, not the backend client's time-outs (25 s to read an answer).
        const qint64 bound = m_shift.terminal->controller().answerBound().count();
        qInfo("Envoyer answered after %lld ms (bound %lld ms)", static_cast<long long>(sent.elapsedMs),
              static_cast<long long>(bound));
        QVERIFY2(sent.elapsedMs >= bound && sent.elapsedMs < bound + 7000,
                 qPrintable(QStringLiteral("Envoyer answered after %1 ms").arg(sent.elapsedMs)));
        QVERIFY(sent.order.id < 0);
        QCOMPARE(sent.dialogTitle, AppStrings::of("fr").orderQueued());
        QVERIFY(!m_shift.terminal->state().online);
        const QString local = sent.order.reference;
        QVERIFY(outageWaitUntil([this] { return m_shift.kitchen->jobs().size() == 1; }));
        QVERIFY2(m_shift.kitchen->jobs().first().transcript().contains(local),
                 qPrintable(m_shift.kitchen->jobs().first().transcript()));

        // The backend answers again: the reconnection sends the queue, and the order is held once.
        m_shift.admin->clearFault();
        QVERIFY(m_shift.terminal->poll());
        const QString uuid = sent.order.clientUuid.value_or(QString());
        QCOMPARE(storedCopies(uuid), 1);
        QCOMPARE(m_shift.terminal->state().pendingCount, 0);

        // The orders tab links the kitchen ticket's reference to the backend's.
        OrdersViewModel orders;
        orders.setServices(m_shift.services.get());
        runSync(orders._loadOrders(false), kWaitMs);
        QString title;
        for (const QVariant &card : orders.orderCards()) {
            if (card.toMap().value("title").toString().contains(local))
                title = card.toMap().value("title").toString();
        }
        QVERIFY2(title.contains(QRegularExpression(QStringLiteral("CMD-\\d+ \\(") + QRegularExpression::escape(local)
                                                   + QStringLiteral("\\)"))),
                 qPrintable(title));
        QCOMPARE(m_shift.kitchen->jobs().size(), 1); // printed once, when it was queued
    }

    // The backend takes the order and answers after the bound: the queue entry is settled by
    // that answer, and no flush sends the order again.
    void lateAnswerSettlesTheQueuedOrder()
    {
        QVERIFY(m_shift.start(QStringLiteral("1111"), {}, kProgramTimeouts));
        const qint64 bound = m_shift.terminal->controller().answerBound().count();
        m_shift.admin->setFault(
            QJsonObject{{"mode", "slow"}, {"delay_ms", bound + 1500}, {"path_prefix", kOrdersPrefix}, {"times", 1}});

        const SentFromScreen sent = sendFromScreen();

        QVERIFY(sent.order.id < 0);
        const QString uuid = sent.order.clientUuid.value_or(QString());
        QVERIFY(outageWaitUntil([this] { return m_shift.terminal->state().pendingCount == 0; }));
        QCOMPARE(runSync(m_shift.terminal->offline().pendingCount()), 0);
        QVERIFY(m_shift.terminal->poll());
        QCOMPARE(storedCopies(uuid), 1);
    }
};

TAVELO_TEST_MAIN(TestOutageE2e)
#include "test_outage_e2e.moc"
